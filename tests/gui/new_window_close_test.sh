#!/usr/bin/env bash
# The real program (its build that finds the publisher on loopback), on an X server of its own: one
# double-click on an entry opens a page in the pane, one click on the page opens exactly one window of
# the program's own through window.open, and closing the main window then ends the program, with exit
# code 0, new window and all. Each input is sent once, when the state that gives it its meaning is
# there: a lost or a doubled input fails the test.
set -euo pipefail
app=$1 serve=$2 xtool=$3 port=$4
# The X server of our own, the bounded waits, and a loopback of the test's own.
source "$(dirname "$0")/../support/x_session.sh"
use_own_loopback "$0" "$@"

open_workspace
fail() { echo "FAIL: $*" >&2; exit 1; }

# The list: many entries for the same page, so a double-click anywhere in the list hits one.
for _ in $(seq 40); do echo "Opener=127.0.0.1:$port/opener.html=0=0"; done > "$work/list.txt"
# The page asks for /ready once it is laid out and drawn: from then on a click lands on its button.
cat > "$work/opener.html" <<'PAGE'
<!DOCTYPE html><html><head><title>Opener</title></head><body style="margin: 0">
<button style="width: 100%; height: 100vh" onclick="window.open('/opened.html', '', 'width=400,height=300')">open</button>
<script>
addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => fetch('/ready'))));
</script>
</body></html>
PAGE
cat > "$work/opened.html" <<'PAGE'
<!DOCTYPE html><html><head><title>Opened by a click</title></head><body><p>opened</p></body></html>
PAGE
echo ready > "$work/ready.txt"
"$serve" "$port" /sf_html/Website_sffb.txt="$work/list.txt" /opener.html="$work/opener.html" \
  /opened.html="$work/opened.html" /ready="$work/ready.txt" > "$work/served" &
pids+=($!)
wait_until 10 served listening || fail "the page server did not start"

start_x_server
title="Quorvel私服搜索工具"
mkdir "$work/program" && cp "$app" "$work/program/quorvel-search"
"$work/program/quorvel-search" 2> "$work/program.err" & pid=$!
pids+=("$pid")
window=$("$xtool" wait "$title" 60) || fail "the window did not open"
served /sf_html/Website_sffb.txt || fail "the list was not fetched from the loopback publisher"
# Its list is filled before the window shows; once the program has answered a ping it has handled
# the showing too (the engine is started right after it), and the list takes a double-click.
"$xtool" ping "$window" 60 || fail "the program did not answer a ping within 60 s of its window showing"

# One double-click in the list, on the right of the window, opens the page in the pane on the left.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH - 160)) $((Y + 150)) click --repeat 2 --delay 60 1
wait_until 60 served /opener.html || fail "the double-click did not open the entry's page"
wait_until 60 served /ready || fail "the entry's page did not finish loading"

# One click on the page asks for the new window.
xdotool mousemove $((X + 200)) $((Y + 200)) click 1
if ! wait_until 30 served /opened.html; then
  alive "$pid" || fail "the program ended on the new-window request"
  fail "the click on the page was not followed by its window.open"
fi
popup=$("$xtool" wait "Opened by a click" 30) || fail "no window showing the opened page"
alive "$pid" || fail "the program ended on the new-window request"
# Both windows have answered a ping, so the program has handled every request the click made: one
# window more, asked for its page once.
"$xtool" ping "$popup" 30 || fail "the new window did not answer a ping"
"$xtool" ping "$window" 30 || fail "the main window did not answer a ping"
shown=$(xdotool search --onlyvisible --class quorvel-search | wc -l)
[[ $shown -eq 2 ]] || fail "expected the main window and one new one of class quorvel-search, found $shown"
opened=$(times_served /opened.html)
[[ $opened -eq 1 ]] || fail "the opened page was asked for $opened times"
echo "ok: one click on window.open opens one window of the program's own ($popup), the program alive"

"$xtool" close "$window"
wait_for_end "$pid" 20 || fail "the program did not end within 20 s of its main window being closed"
[[ $exit_status -eq 0 ]] || { cat "$work/program.err" >&2; fail "the program ended with $exit_status"; }
opened=$(times_served /opened.html)
[[ $opened -eq 1 ]] || fail "the opened page was asked for $opened times by the end"
echo "ok: closing the main window with a new window open ends the program with 0"
echo "2 passed, 0 failed"
