#!/usr/bin/env bash
# The real program (its build that finds the publisher on loopback), on an X server of its own: an
# entry opens a page in the pane, a click on the page opens a window of the program's own through
# window.open, and closing the main window then ends the program, with exit code 0, new window and all.
set -euo pipefail
app=$1 serve=$2 xtool=$3 port=$4
# The publisher's port is built into the program: a loopback of the test's own keeps it free, where
# the test may make one (as root, with ip to bring the loopback up).
if [[ -z "${NEW_WINDOW_TEST_OWN_NET:-}" && $(id -u) -eq 0 ]] && command -v ip >/dev/null &&
  unshare -n true 2>/dev/null; then
  exec unshare -n env NEW_WINDOW_TEST_OWN_NET=1 bash "$0" "$@"
fi
[[ -n "${NEW_WINDOW_TEST_OWN_NET:-}" ]] && ip link set lo up

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Runs a check every 0.1 s until it holds or the seconds are up.
wait_for() {
  local seconds=$1; shift
  for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
# Tries an action (which waits for its own outcome) up to N times.
retry() {
  local times=$1; shift
  for _ in $(seq "$times"); do "$@" && return 0; done
  return 1
}
served() { grep -qx "$1" "$work/served"; }
alive() { kill -0 "$1" 2>/dev/null; }

# The list: many entries for the same page, so a double-click anywhere in the list hits one.
for _ in $(seq 40); do echo "Opener=127.0.0.1:$port/opener.html=0=0"; done > "$work/list.txt"
cat > "$work/opener.html" <<'PAGE'
<!DOCTYPE html><html><head><title>Opener</title></head><body style="margin: 0">
<button style="width: 100%; height: 100vh" onclick="window.open('/opened.html', '', 'width=400,height=300')">open</button>
</body></html>
PAGE
cat > "$work/opened.html" <<'PAGE'
<!DOCTYPE html><html><head><title>Opened by a click</title></head><body><p>opened</p></body></html>
PAGE
"$serve" "$port" /sf_html/Website_sffb.txt="$work/list.txt" /opener.html="$work/opener.html" \
  /opened.html="$work/opened.html" > "$work/served" &
pids+=($!)
wait_for 10 served listening || fail "the page server did not start"

exec 3> "$work/display"
Xvfb -displayfd 3 -ac -noreset -nolisten tcp -screen 0 1600x1000x24 2>/dev/null &
pids+=($!)
wait_for 5 test -s "$work/display" || fail "no X server"
export DISPLAY=":$(cat "$work/display")" NO_AT_BRIDGE=1
unset XAUTHORITY

mkdir "$work/program" && cp "$app" "$work/program/quorvel-search"
"$work/program/quorvel-search" 2> "$work/program.err" & pid=$!
pids+=("$pid")
window=$("$xtool" wait "Quorvel私服搜索工具" 60) || fail "the window did not open"
served /sf_html/Website_sffb.txt || fail "the list was not fetched from the loopback publisher"

# A double-click in the list, on the right of the window, opens the page in the pane on the left.
# (The engine starts after the window appears; until then a double-click may find no pane.)
eval "$(xdotool getwindowgeometry --shell "$window")"
open_entry() {
  alive "$pid" || return 1
  xdotool mousemove $((X + WIDTH - 160)) $((Y + 150)) click --repeat 2 --delay 60 1
  wait_for 3 served /opener.html
}
retry 20 open_entry || fail "the entry's page was not opened"
# A click on the page asks for the new window; the page may still be on its way, so click until it is.
click_page() {
  alive "$pid" || return 1
  xdotool mousemove $((X + 200)) $((Y + 200)) click 1
  wait_for 1 served /opened.html
}
retry 30 click_page || { alive "$pid" || fail "the program ended on the new-window request"; fail "the page's window.open was not followed"; }
popup=$("$xtool" wait "Opened by a click" 30) || fail "no window showing the opened page"
alive "$pid" || fail "the program ended on the new-window request"
shown=$(xdotool search --onlyvisible --class quorvel-search | wc -l)
[[ $shown -ge 2 ]] || fail "expected the main window and the new one of class quorvel-search, found $shown"
echo "ok: window.open from a click opens a window of the program's own ($popup), the program alive"

"$xtool" close "$window"
wait_for 20 bash -c "! kill -0 $pid 2>/dev/null" || fail "the program did not end when its main window was closed"
status=0
wait "$pid" || status=$?
[[ $status -eq 0 ]] || { cat "$work/program.err" >&2; fail "the program ended with $status"; }
echo "ok: closing the main window with a new window open ends the program with 0"
echo "2 passed, 0 failed"
