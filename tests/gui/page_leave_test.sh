#!/usr/bin/env bash
# The real program (its build that finds the publisher on loopback), on an X server of its own, with a
# page in the pane that asks before being left (beforeunload): closing the main window asks once, in
# a question of the program's; "Stay" (Escape) keeps the program running with its page, "Leave"
# (Enter) ends it with exit code 0. Each input is sent once, when the state that gives it its meaning
# is there.
set -euo pipefail
app=$1 serve=$2 xtool=$3 port=$4
# The X server of our own, the bounded waits, and a loopback of the test's own.
source "$(dirname "$0")/../support/x_session.sh"
use_own_loopback "$0" "$@"

open_workspace
fail() { echo "FAIL: $*" >&2; exit 1; }
question="Leave this page?"

for _ in $(seq 40); do echo "Asks=127.0.0.1:$port/asks.html=0=0"; done > "$work/list.txt"
# The page asks for /ready once it is drawn, and for /clicked once the user has used it: the engine
# asks before leaving only a page the user has used.
cat > "$work/asks.html" <<'PAGE'
<!DOCTYPE html><html><head><title>Asks before leaving</title></head><body style="margin: 0">
<button style="width: 100%; height: 100vh" onclick="fetch('/clicked')">use me</button>
<script>
addEventListener('beforeunload', (event) => { event.preventDefault(); event.returnValue = ''; });
addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => fetch('/ready'))));
</script>
</body></html>
PAGE
echo ok > "$work/ok.txt"
"$serve" "$port" /sf_html/Website_sffb.txt="$work/list.txt" /asks.html="$work/asks.html" \
  /ready="$work/ok.txt" /clicked="$work/ok.txt" > "$work/served" &
pids+=($!)
wait_until 10 served listening || fail "the page server did not start"

start_x_server
title="Quorvel私服搜索工具"
mkdir "$work/program" && cp "$app" "$work/program/quorvel-search"
# open_used_page: starts the program, opens the entry's page and uses it; sets pid and window.
open_used_page() {
  local pages ready clicks
  pages=$(times_served /asks.html) ready=$(times_served /ready) clicks=$(times_served /clicked)
  "$work/program/quorvel-search" 2> "$work/program.err" & pid=$!
  pids+=("$pid")
  window=$("$xtool" wait "$title" 60) || fail "the window did not open"
  "$xtool" ping "$window" 60 || fail "the program did not answer a ping within 60 s of its window showing"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH - 160)) $((Y + 150)) click --repeat 2 --delay 60 1
  wait_until 60 served_more /asks.html "$pages" || fail "the double-click did not open the entry's page"
  wait_until 60 served_more /ready "$ready" || fail "the entry's page did not finish loading"
  xdotool mousemove $((X + 200)) $((Y + 200)) click 1
  wait_until 30 served_more /clicked "$clicks" || fail "the click did not reach the page"
}
open_used_page

# Closing asks; Escape stays.
"$xtool" close "$window"
"$xtool" wait "$question" 30 > /dev/null || fail "closing with the page did not ask"
[[ $("$xtool" count "$question") -eq 1 ]] || fail "closing asked more than once"
xdotool key Escape
wait_until 20 bash -c "[[ \$('$xtool' count '$question') -eq 0 ]]" || fail "the question stayed after Escape"
"$xtool" ping "$window" 30 || fail "the main window did not answer after Stay"
alive "$pid" || fail "the program ended although the user chose to stay"
echo "ok: closing with a page that asks before being left asks once, and Stay keeps the program"

# Closing again asks again; Enter leaves.
"$xtool" close "$window"
"$xtool" wait "$question" 30 > /dev/null || fail "the second close did not ask"
xdotool key Return
wait_for_end "$pid" 20 || fail "the program did not end within 20 s of Leave"
[[ $exit_status -eq 0 ]] || { cat "$work/program.err" >&2; fail "the program ended with $exit_status"; }
echo "ok: Leave ends the program with 0"

# A close request made while the question is up is the way out: the program ends without asking again.
open_used_page
"$xtool" close "$window"
"$xtool" wait "$question" 30 > /dev/null || fail "closing with the page did not ask"
"$xtool" close "$window"
wait_for_end "$pid" 20 || fail "the program did not end within 20 s of a close request over the question"
[[ $exit_status -eq 0 ]] || { cat "$work/program.err" >&2; fail "the program ended with $exit_status"; }
echo "ok: a close request over the question ends the program with 0"
echo "3 passed, 0 failed"
