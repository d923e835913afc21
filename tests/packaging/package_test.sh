#!/usr/bin/env bash
# The Debian package as a user meets it:
#  1. cpack builds it from the build tree, with the dependencies the program needs, lintian finds
#     no error or warning in it, and apt would install it on this release;
#  2. the installed menu entry, AppStream file and manual pages pass their validators, and the
#     tool's manual page says what its --help says about the list format;
#  3. the program, unpacked into a root-owned folder, started offline as an unprivileged user with a
#     home of its own: its window opens with the built-in entries on both tabs and no error box, and
#     the list file lands in the user's data folder.
#   package_test.sh BUILD_DIR X_WINDOW_TOOL
set -euo pipefail
build=$(cd "$1" && pwd) xtool=$2
started=$SECONDS
work=$(mktemp -d)
chmod 755 "$work"
program_pid=""
cleanup() {
  [[ -n "$program_pid" ]] && kill -9 "$program_pid" 2>/dev/null || true
  stop_x_server
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The X server of our own, the offline prefix and the bounded waits for the engine and the program.
source "$(dirname "$0")/../support/x_session.sh"
passed=0
ok() { echo "ok: $*  [$((SECONDS - started)) s]"; passed=$((passed + 1)); }

# 1. Built and clean. cpack works in a folder of its own, so nothing lands in the trees.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$work/cpack/quorvel-search_${version}_amd64.deb"
[[ -f "$deb" ]] || fail "no $(basename "$deb") among: $(ls "$work/cpack")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for wanted in "bubblewrap" "xdg-dbus-proxy" "fonts-noto-cjk | fonts-wqy-microhei" "wx3.2-i18n"; do
  [[ ", $depends," == *", $wanted"* ]] || fail "the package does not depend on '$wanted'"
done
# The package that holds a library: dpkg knows it under /lib or /usr/lib, by its link's name or its own.
package_of() {
  local name
  for name in "$1" "${1/#\/lib\//\/usr\/lib\/}" "${1/#\/usr\/lib\//\/lib\/}" "$(readlink -f "$1")"; do
    dpkg -S "$name" 2>/dev/null | awk -F: 'NR == 1 { print $1 }' | grep . && return 0
  done
  return 1
}
# The libraries the program links, whatever this release names their packages (libwebkit2gtk-4.0-37
# on Debian 12, libwebkit2gtk-4.1-0 on Debian 13): each package that holds one is a versioned
# dependency.
for library in libc.so libwebkit2gtk-4 libwx_gtk3u_core libwx_gtk3u_webview; do
  path=$(ldd "$build/app/quorvel-search" | awk -v name="$library" '!found && index($1, name) == 1 { print $3; found = 1 }')
  [[ -n "$path" ]] || fail "the program does not link $library"
  owner=$(package_of "$path") || fail "no package holds $path"
  [[ ", $depends," == *", $owner ("* ]] || fail "the package does not depend on $owner (for $path)"
done
lintian_status=0
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v "running with root privileges" "$work/lintian.log" >"$work/lintian.tags" || true
[[ $lintian_status -eq 0 && ! -s "$work/lintian.tags" ]] ||
  { cat "$work/lintian.tags" >&2; fail "lintian reports the package"; }
# apt takes it on this release: every dependency is one the release's package lists can meet.
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt would not install the package on this release"; }
grep -q "^Inst quorvel-search " "$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt would not install it"; }
ok "$(basename "$deb") built with its dependencies; lintian reports nothing; apt would install it"

# 2. The installed files, from the package itself.
root="$work/root"
dpkg-deb -x "$deb" "$root"
chmod 755 "$root"
# A menu entry in two main categories (Game, Network) draws a hint, which is no fault.
desktop-file-validate "$root/usr/share/applications/quorvel-search.desktop" >"$work/desktop.log" 2>&1 ||
  { cat "$work/desktop.log" >&2; fail "desktop-file-validate failed"; }
if grep -v ': hint: ' "$work/desktop.log" | grep -q .; then
  cat "$work/desktop.log" >&2
  fail "desktop-file-validate reports the menu entry"
fi
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate failed"; }
[[ -f "$root/usr/share/icons/hicolor/scalable/apps/quorvel-search.svg" ]] || fail "no icon"
# The program's catalogs, and the menu entry's and AppStream file's translations made from them.
while read -r language; do
  [[ -z "$language" || "$language" == \#* ]] && continue
  [[ -f "$root/usr/share/locale/$language/LC_MESSAGES/quorvel-search.mo" ]] || fail "no $language catalog"
  grep -q "^Comment\[$language\]=" "$root/usr/share/applications/quorvel-search.desktop" ||
    fail "the menu entry has no $language description"
  # gettext before 0.23 writes the catalog's name (zh_CN), later ones a BCP 47 tag (zh-Hans-CN).
  tag="${language%%_*}(-[A-Z][a-z]{3})?[-_]${language#*_}"
  grep -Eq "<summary xml:lang=\"$tag\">" "$root"/usr/share/metainfo/*.metainfo.xml ||
    fail "the AppStream file has no $language summary"
done <"$(dirname "$0")/../../po/LINGUAS"
for page in quorvel-search quorvel-sitelist; do
  file="$root/usr/share/man/man1/$page.1.gz"
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" >"$work/$page.txt" 2>"$work/$page.warnings" ||
    fail "man cannot show $page"
  [[ ! -s "$work/$page.warnings" ]] || { cat "$work/$page.warnings" >&2; fail "man warns about $page"; }
  grep -q "^NAME" "$work/$page.txt" || fail "the manual page of $page shows no NAME"
done
# Every sentence of the list format in --help is in the manual page, blanks and hyphens aside.
flat() { tr '\n' ' ' | sed -e 's/‐/-/g; s/−/-/g; s/[’‘]/'"'"'/g; s/[“”]/"/g' -e 's/ \+/ /g'; }
LC_ALL=C.UTF-8 MANWIDTH=10000 man --no-hyphenation --no-justification -l "$root/usr/share/man/man1/quorvel-sitelist.1.gz" |
  flat >"$work/manual.flat"
"$root/usr/bin/quorvel-sitelist" --help | sed -n '/^The site list file/,$p' | tail -n +2 | flat |
  sed 's/\([.:]\) /\1\n/g' >"$work/help.sentences"
[[ $(wc -l <"$work/help.sentences") -gt 10 ]] || fail "no list format in --help"
while IFS= read -r sentence; do
  sentence=$(sed 's/^ *//; s/ *$//' <<<"$sentence")
  [[ -z "$sentence" ]] && continue
  grep -qF -- "$sentence" "$work/manual.flat" || fail "the manual page lacks: $sentence"
done <"$work/help.sentences"
ok "menu entry, AppStream file, icon and manual pages pass; the tool's page explains the list as --help does"

# 3. The program from the unpacked package, on an X server of its own that lets every local user in.
start_x_server
home="$work/home"
mkdir "$home" && chown 65534:65534 "$home"
"${offline[@]}" setpriv --reuid=65534 --regid=65534 --clear-groups \
  env -u XAUTHORITY -u XDG_DATA_HOME HOME="$home" XDG_RUNTIME_DIR= "$root/usr/bin/quorvel-search" \
  2>"$work/program.err" &
program_pid=$!
title="Quorvel私服搜索工具"
# The program's windows, found by their class: the main window by its caption, an error box by the
# program's title.
windows_named() {
  local id
  for id in $(xdotool search --onlyvisible --class quorvel-search 2>/dev/null); do
    [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "$1" ]] && echo "$id"
  done
  return 0
}
window=""
deadline=$((SECONDS + 60))
while ((SECONDS <= deadline)); do
  window=$(windows_named "$title" | head -n 1)
  [[ -n "$window" ]] && break
  [[ -n "$(windows_named quorvel-search)" ]] && fail "an error box came up: $(cat "$work/program.err")"
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.err")"
  sleep 0.1
done
[[ -n "$window" ]] || fail "the window did not open within 60 s"

list="$home/.local/share/quorvel-search/Website_sffb.txt"
[[ -f "$list" ]] || fail "no list file in the user's data folder"
cmp -s "$list" <("$root/usr/bin/quorvel-sitelist" builtin) || fail "the list file is not the built-in copy"
[[ $(stat -c '%u %a' "$(dirname "$list")") == "65534 700" ]] || fail "the data folder is not the user's alone"
[[ -z "$(find "$root" -name Website_sffb.txt)" ]] || fail "a list file appeared in the installed folders"
"$root/usr/bin/quorvel-sitelist" check --json "$list" >"$work/check.json"
tab1=$(grep -o '"tab":1' "$work/check.json" | wc -l)
tab2=$(grep -o '"tab":2' "$work/check.json" | wc -l)
[[ $tab1 -gt 0 && $tab2 -gt 0 ]] || fail "the built-in list leaves a tab empty ($tab1, $tab2)"

# What the window shows, read back from the screen: each entry brings its picture, a blue square, at
# the left edge of the list below the tab row. Rows holding picture pixels come in one run per entry.
eval "$(xdotool getwindowgeometry --shell "$window")"
pictures_shown() {
  import -window root -crop "40x600+$((X + WIDTH - 216))+$((Y + 40))" "$work/tab.png" 2>/dev/null
  convert "$work/tab.png" -depth 8 txt:- | awk -F'[,:() ]+' '
    NR > 1 && $3 < 97 && $5 - $4 > 40 { hit[$2]++ }
    END { for (y = 0; y < 600; y++) { row = hit[y] >= 3; if (row && !before) runs++; before = row } print runs + 0 }'
}
# Waits until the tab on show holds COUNT entries.
expect_entries() {
  local count=$1 tab=$2 shown=0 deadline=$((SECONDS + 10))
  while ((SECONDS <= deadline)); do
    shown=$(pictures_shown)
    [[ $shown -eq $count ]] && return 0
    sleep 0.2
  done
  fail "tab $tab shows $shown entries, not $count within 10 s"
}
expect_entries "$tab1" 1
# The second tab, by its caption in the tab row.
xdotool mousemove $((X + WIDTH - 216 + 160)) $((Y + 12)) click 1
expect_entries "$tab2" 2
[[ -z "$(windows_named quorvel-search)" ]] || fail "an error box is open"
ok "the unpacked program opens offline with $tab1 and $tab2 built-in entries, no error box, its list in the user's data folder"

# The window starts the web engine once it is on screen: its page process starts from the package too.
wait_for_engine "$program_pid" 60
# One close ends the program: a close that is passed over fails the test.
"$xtool" close "$window"
if ! wait_for_end "$program_pid" 30; then
  kill -9 "$program_pid" 2>/dev/null || true
  fail "the close was passed over: the program still ran 30 s after its window was closed"
fi
program_pid=""
[[ $exit_status -eq 0 ]] || { cat "$work/program.err" >&2; fail "closing the window ended the program with $exit_status"; }
ok "closing the window ends the program with 0"
echo "$passed passed, 0 failed, in $((SECONDS - started)) s"
