#!/usr/bin/env bash
# The engine the pane builds against is the one wxWidgets' web view links:
#  1. the rule, over web view libraries made for the test that link WebKitGTK 4.0, 4.1, both or none;
#  2. a configure whose web view links an API without development files stops and names the package;
#  3. the program as built links that API and exactly one HTTP library (libsoup 2 with 4.0, 3 with 4.1).
#   engine_api_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
rule="$source_dir/cmake/engine_api.cmake"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
passed=0
ok() { echo "ok: $*"; passed=$((passed + 1)); }

# A shared library named SONAME with nothing in it, and a "web view" library that links the given ones.
stub() { echo 'int stub_symbol;' | cc -shared -x c - -o "$work/$1" -Wl,-soname,"$1"; }
stub libwebkit2gtk-4.0.so.37
stub libwebkit2gtk-4.1.so.0
stub libwebkit2gtk-4.9.so.0
stub libother.so.1
webview() {
  local name=$1; shift
  echo 'int webview_symbol;' | cc -shared -x c - -o "$work/$name" -L"$work" -Wl,--no-as-needed \
    "${@/#/-l:}"
}
webview links-4.0.so libwebkit2gtk-4.0.so.37 libother.so.1
webview links-4.1.so libother.so.1 libwebkit2gtk-4.1.so.0
webview links-4.9.so libwebkit2gtk-4.9.so.0
webview links-both.so libwebkit2gtk-4.0.so.37 libwebkit2gtk-4.1.so.0
webview links-none.so libother.so.1

# 1. LIBRARY -> what the rule says, or the words of its refusal.
while read -r library expected; do
  said=$(cmake -DLIBRARY="$work/$library" -P "$rule" 2>&1 | tr -s ' \n' '  ') || true
  [[ "$said" == *"$expected"* ]] || fail "$library: expected '$expected', the rule said: $said"
done <<'CASES'
links-4.0.so engine-api: 4.0
links-4.1.so engine-api: 4.1
links-both.so links more than one WebKitGTK API
links-none.so links no WebKitGTK engine
CASES
ok "the API is read from the web view library's own dependencies; none or both is refused"

# 2. A project that asks for the engine of a web view linking an API this machine has no files for.
mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<PROJECT
cmake_minimum_required(VERSION 3.25)
project(engine_probe NONE)
find_package(PkgConfig REQUIRED)
include($rule)
quorvel_find_engine($work/links-4.9.so)
PROJECT
if cmake -S "$work/project" -B "$work/project/build" >"$work/configure.log" 2>&1; then
  fail "a configure against an engine without development files went through"
fi
tr -s ' \n' '  ' <"$work/configure.log" | grep -q "install libwebkit2gtk-4.9-dev" ||
  { cat "$work/configure.log" >&2; fail "the configure error does not name the package to install"; }
ok "a web view whose engine has no development files stops the configure and names the package"

# 3. The program as built: one engine API, the one the installed web view links, and one libsoup.
webview_library=$(sed -n 's/^QUORVEL_WX_WEBVIEW_LIBRARY:FILEPATH=//p' "$build/CMakeCache.txt")
[[ -n "$webview_library" ]] || fail "the build did not record the web view library"
api=$(cmake -DLIBRARY="$webview_library" -P "$rule" 2>&1 | sed -n 's/^engine-api: //p')
links=$(ldd "$build/app/quorvel-search")
engines=$(grep -o 'libwebkit2gtk-4\.[0-9]' <<<"$links" | sort -u)
soups=$(grep -o 'libsoup-[0-9.]*\.so' <<<"$links" | sort -u)
[[ "$engines" == "libwebkit2gtk-$api" ]] || fail "the program links '$engines', the web view $api"
case "$api" in
  4.0) wanted_soup=libsoup-2.4.so ;;
  *) wanted_soup=libsoup-3.0.so ;;
esac
[[ "$soups" == "$wanted_soup" ]] || fail "the program links the HTTP libraries '$soups', not $wanted_soup alone"
ok "the program links webkit2gtk-$api as $(basename "$webview_library") does, and $wanted_soup alone"

echo "$passed passed, 0 failed"
