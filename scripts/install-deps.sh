#!/usr/bin/env bash
# Installs the Debian packages the build, the program and its tests need that are missing: those in
# debian-packages.txt and debian-packages-full.txt (not with QUORVEL_TEST_SCOPE=release), and the two
# whose names follow from the release (see there).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

installed() { [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" == "install ok installed" ]]; }
# A package this machine's package lists offer (a real package with a version to install). The
# readers of a pipe below read all of it: one that stops at its first match (grep -q, grep -m1) can
# end the writer with SIGPIPE, which pipefail turns into a failure when the output is long.
offered() { apt-cache policy "$1" 2>/dev/null | grep '^  Candidate: [^(]' >/dev/null; }
# The first line matching a pattern, reading to the end; fails when none matches.
first_match() { awk -v re="$1" '!found && match($0, re) { print substr($0, RSTART, RLENGTH); found = 1 } END { exit !found }'; }

# The package lists are read once, and only when a package name must be looked up in them.
lists_fresh=false
refresh_lists() {
  $lists_fresh && return 0
  $sudo apt-get update -qq
  lists_fresh=true
}

# The first of "a|b|c" that is installed, else the first the release offers.
pick() {
  local choice
  IFS='|' read -ra choices <<<"$1"
  for choice in "${choices[@]}"; do installed "$choice" && { echo "$choice"; return; }; done
  for pass in 1 2; do
    for choice in "${choices[@]}"; do offered "$choice" && { echo "$choice"; return; }; done
    [[ $pass == 1 ]] && refresh_lists
  done
  echo "None of '$1' is offered by this release's package lists" >&2
  return 1
}

# What a package depends on, by name, one a line: the installed package's own, else the lists' (read
# first when they do not know it).
depends_of() {
  if installed "$1"; then
    dpkg-query -W -f='${Depends}' "$1" | tr ',|' '\n\n' | sed -e 's/^ *//' -e 's/[ :].*//'
    return
  fi
  offered "$1" || refresh_lists
  apt-cache depends "$1" 2>/dev/null | sed -n 's/^ *Depends: //p'
}

# The engine's development files: for the WebKitGTK library the release's wxWidgets web view links.
engine_dev() {
  local library engine
  library=$(depends_of libwxgtk-webview3.2-dev | first_match '^libwxgtk-webview3\.2-[0-9].*') ||
    { echo "This release offers no libwxgtk-webview3.2-dev" >&2; return 1; }
  engine=$(depends_of "$library" | first_match '^libwebkit2gtk-4\.[0-9]') ||
    { echo "$library links no WebKitGTK engine this script knows" >&2; return 1; }
  echo "$engine-dev"
}

# The sanitizer and fuzzer runtime of the release's clang.
clang_runtime() {
  local major
  major=$(depends_of clang | first_match '^clang-[0-9]+' | cut -d- -f2) ||
    { echo "This release offers no clang" >&2; return 1; }
  echo "libclang-rt-$major-dev"
}

lists=("$here/debian-packages.txt")
full=true
[[ "${QUORVEL_TEST_SCOPE:-}" == release ]] && full=false
$full && lists+=("$here/debian-packages-full.txt")
mapfile -t listed < <(cat "${lists[@]}" | grep -v -E '^\s*(#|$)')
wanted=()
for line in "${listed[@]}"; do wanted+=("$(pick "$line")"); done
wanted+=("$(engine_dev)")
$full && wanted+=("$(clang_runtime)")

missing=()
for pkg in "${wanted[@]}"; do installed "$pkg" || missing+=("$pkg"); done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing Debian packages: ${missing[*]}"
refresh_lists
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
