#!/usr/bin/env bash
# The real program (its build that finds the publisher on loopback) against pages that ask for more
# than their user gave them, on an X server of its own, observed from outside: the program's process,
# its windows on the X server and the paths the loopback server saw.
#  1. a page that starts downloads in a loop, a download running and a save dialog up with another
#     queued behind it: one close request ends the program; the running download is kept for the next
#     start (its temporary file and its record) and nothing else is left;
#  2. twenty hidden frames, each pointing at a file: one save dialog, and a close request meanwhile
#     ends the program;
#  3. the question whether to stop a running download, put up by a close request: a second close
#     request is its "yes", and the program ends, keeping the download;
#  4. a button whose click calls window.open fifty times: one window for each click, null for the rest;
#  5. the same question put up by closing the downloads window: a close request for the main window
#     ends the program all the same.
set -euo pipefail
app=$1 serve=$2 xtool=$3 port=$4
# The X server of our own, the bounded waits, and a loopback of the test's own.
source "$(dirname "$0")/../support/x_session.sh"
use_own_loopback "$0" "$@"

work=$(mktemp -d)
server_pid=
program_pid=
cleanup() {
  [[ -n "$program_pid" ]] && kill -9 "$program_pid" 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  stop_x_server
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
served_at_least() { (($(times_served "$1") >= $2)); }
title="Quorvel私服搜索工具"
save_title="Save the download as"
home="$work/home"

# Every page tells the server once it is laid out and drawn: from then on a click lands on it. Not on
# its load, which frames that turn into downloads may hold back.
ready_script="<script>addEventListener('DOMContentLoaded', () => requestAnimationFrame(() => requestAnimationFrame(() => fetch('/ready'))));</script>"
echo ready > "$work/ready.txt"
head -c 4096 /dev/urandom > "$work/file.bin"

# serve PAGE ROUTE...: the publisher's list (many entries for /page.html, so a double-click anywhere in
# the list hits one) and the page, on a fresh server.
serve() {
  local page=$1
  shift
  [[ -n "$server_pid" ]] && { kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }
  for _ in $(seq 40); do echo "Page=127.0.0.1:$port/page.html=0=0"; done > "$work/list.txt"
  printf '%s' "$page" > "$work/page.html"
  "$serve" "$port" /sf_html/Website_sffb.txt="$work/list.txt" /page.html="$work/page.html" /ready="$work/ready.txt" \
    "$@" > "$work/served" &
  server_pid=$!
  wait_until 10 served listening || fail "the page server did not start"
}

# Starts the program in a fresh home (its download folder), opens the list's page in the pane with one
# double-click and waits until the page is drawn. Leaves the main window's id in $window.
start_program_on_page() {
  rm -rf "$home" && mkdir -p "$home/.config"
  mkdir -p "$work/program" && cp "$app" "$work/program/quorvel-search"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" "$work/program/quorvel-search" 2> "$work/program.err" &
  program_pid=$!
  window=$("$xtool" wait "$title" 60) || fail "the window did not open"
  "$xtool" ping "$window" 60 || fail "the program did not answer a ping within 60 s of its window showing"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH - 160)) $((Y + 150)) click --repeat 2 --delay 60 1
  wait_until 60 served /page.html || fail "the double-click did not open the entry's page"
  wait_until 60 served /ready || fail "the entry's page did not finish loading"
}

# Answers the save dialog DIALOG with Return: the download is saved in the folder it shows, the home.
save_here() {
  xdotool windowfocus --sync "$1" key --clearmodifiers Return
}

# close_ends_program WHAT: one close request on the main window ends the program within 10 s, with 0.
close_ends_program() {
  "$xtool" close "$window"
  if ! wait_for_end "$program_pid" 10; then
    kill -9 "$program_pid" 2>/dev/null || true
    program_pid=
    fail "$1: the program still ran 10 s after its main window was asked to close"
  fi
  program_pid=
  [[ $exit_status -eq 0 ]] || { cat "$work/program.err" >&2; fail "$1: the program ended with $exit_status"; }
}

# A page whose hidden frame downloads a file the server holds open: saved in the download folder, and
# running (its part file there) when this returns. $1 names the case in a failure.
start_running_download() {
  serve "<!DOCTYPE html><html><head><title>One file</title></head><body>
<iframe style='display: none' src='/running.bin'></iframe>$ready_script</body></html>" /running.bin=@running
  start_program_on_page
  local dialog
  dialog=$("$xtool" wait "$save_title" 30) || fail "$1: no save dialog"
  save_here "$dialog"
  wait_until 30 test -e "$home/running.bin.part" || fail "$1: the download did not start"
}
no_part_files() {
  local left
  left=$(find "$home" -maxdepth 1 -name '*.part*' | wc -l)
  [[ $left -eq 0 ]] || fail "$1: temporary files were left: $(ls -A "$home")"
}
# The program's end keeps the running download for the next start, what arrived and its record, and
# nothing else.
kept_running_download() {
  local left records
  left=$(find "$home" -maxdepth 1 -name '*.part*' -printf '%f ')
  [[ $left == "running.bin.part " ]] || fail "$1: not the running download alone was kept: $(ls -A "$home")"
  records=$(find "$home/.local/share/quorvel-search/downloads" -name '*.download' | wc -l)
  [[ $records -eq 1 ]] || fail "$1: $records records kept for the next start, not 1"
}

start_x_server

# 1. A download loop. A first click on the page starts a file that keeps coming; a second starts a
# download every 100 ms, from a moment after the click: the click's one is asked, the page's own
# waits behind it, and the rest are refused.
serve "<!DOCTYPE html><html><head><title>Loop</title></head><body style='margin: 0'>
<button style='width: 100%; height: 100vh' onclick='++clicks == 1 ? fetchFile(\"/running.bin\") : setTimeout(loop, 400)'>loop</button>
<script>
function fetchFile(path) {
  const frame = document.createElement('iframe');
  frame.style.display = 'none';
  frame.src = path;
  document.body.appendChild(frame);
}
let clicks = 0;
function loop() { setInterval(() => fetchFile('/loop.bin'), 100); }
</script>$ready_script</body></html>" /running.bin=@running /loop.bin="@attachment:$work/file.bin"
start_program_on_page
xdotool mousemove $((X + 200)) $((Y + 200)) click 1
dialog=$("$xtool" wait "$save_title" 30) || fail "loop: the first click's download did not ask"
save_here "$dialog"
wait_until 30 test -e "$home/running.bin.part" || fail "loop: the first click's download did not start"
xdotool mousemove $((X + 200)) $((Y + 200)) click 1
dialog=$("$xtool" wait "$save_title" 30) || fail "loop: the second click's download did not ask"
wait_until 30 served_at_least /loop.bin 10 || fail "loop: the page did not keep asking for downloads"
"$xtool" ping "$dialog" 30 || fail "loop: the program did not answer a ping with its save dialog up"
shown=$("$xtool" count "$save_title")
[[ $shown -eq 1 ]] || fail "loop: $shown save dialogs on screen at once"
close_ends_program "loop"
kept_running_download "loop"
[[ ! -e "$home/loop.bin" && ! -e "$home/running.bin" ]] || fail "loop: a file was saved: $(ls -A "$home")"
echo "ok: a download loop with a download running and a save dialog up ends on one close request, the running download kept"

# 2. Twenty hidden frames, each pointing at a file.
frames=""
routes=()
for i in $(seq 20); do
  frames+="<iframe style='display: none' src='/file$i.bin'></iframe>"
  routes+=("/file$i.bin=@attachment:$work/file.bin")
done
serve "<!DOCTYPE html><html><head><title>Frames</title></head><body>$frames$ready_script</body></html>" "${routes[@]}"
start_program_on_page
dialog=$("$xtool" wait "$save_title" 30) || fail "frames: no save dialog"
for i in $(seq 20); do wait_until 30 served "/file$i.bin" || fail "frames: /file$i.bin was not asked for"; done
"$xtool" ping "$dialog" 30 || fail "frames: the program did not answer a ping with its save dialog up"
"$xtool" ping "$window" 30 || fail "frames: the main window did not answer a ping"
shown=$("$xtool" count "$save_title")
[[ $shown -eq 1 ]] || fail "frames: $shown save dialogs on screen"
close_ends_program "frames"
no_part_files "frames"
echo "ok: twenty hidden frames ask once, and a close request with the save dialog up ends the program"

# 3. The question whether to cancel a running download, then a second close request.
start_running_download "question"
"$xtool" close "$window"
question=$("$xtool" wait "quorvel-search" 30) || fail "question: closing with a download running did not ask"
"$xtool" ping "$question" 30 || fail "question: the program did not answer a ping with its question up"
kill -0 "$program_pid" 2>/dev/null || fail "question: the program ended without an answer"
[[ -e "$home/running.bin.part" ]] || fail "question: the download stopped before the answer"
close_ends_program "question"
kept_running_download "question"
[[ ! -e "$home/running.bin" ]] || fail "question: the stopped download was saved"
echo "ok: a close request while the question is up answers it yes: the download is stopped and kept, the program ends"

# 4. Fifty window.open calls for one click. The page reports how many windows it got and how many nulls.
echo "<!DOCTYPE html><html><head><title>Popup</title></head><body>popup</body></html>" > "$work/popup.html"
popups_at_least() { (($("$xtool" count Popup) >= $1)); }
serve "<!DOCTYPE html><html><head><title>Popups</title></head><body style='margin: 0'>
<button style='width: 100%; height: 100vh' onclick='openMany()'>open</button>
<script>
let clicks = 0;
function openMany() {
  let opened = 0, nulls = 0;
  for (let i = 0; i < 50; ++i) {
    if (window.open('/popup.html', '', 'left=1250,top=750,width=300,height=200')) ++opened; else ++nulls;
  }
  fetch('/result?click=' + ++clicks + '&opened=' + opened + '&nulls=' + nulls);
}
</script>$ready_script</body></html>" /popup.html="$work/popup.html"
start_program_on_page
for click in 1 2; do
  xdotool mousemove $((X + 200)) $((Y + 200)) click 1
  wait_until 30 served "/result?click=$click&opened=1&nulls=49" ||
    fail "popups: click $click was not answered with one window and 49 nulls: $(grep result "$work/served" || true)"
  wait_until 30 popups_at_least "$click" || fail "popups: click $click showed no window"
  popup=$("$xtool" wait Popup 5)
  "$xtool" ping "$popup" 30 || fail "popups: a new window did not answer a ping"
  "$xtool" ping "$window" 30 || fail "popups: the main window did not answer a ping"
  shown=$("$xtool" count Popup)
  [[ $shown -eq $click ]] || fail "popups: $shown windows after $click clicks"
done
opened=$(times_served /popup.html)
[[ $opened -eq 2 ]] || fail "popups: the popup's page was asked for $opened times for two clicks"
close_ends_program "popups"
echo "ok: fifty window.open calls in one click open one window, the page sees null for the rest; two clicks, two"

# 5. Three windows up: the main window, the downloads window and the question its close put up.
start_running_download "downloads window"
downloads=$("$xtool" wait "Downloads" 30) || fail "downloads window: it did not show"
"$xtool" close "$downloads"
question=$("$xtool" wait "quorvel-search" 30) || fail "downloads window: closing it with a download running did not ask"
"$xtool" ping "$question" 30 || fail "downloads window: the program did not answer a ping with its question up"
close_ends_program "downloads window"
kept_running_download "downloads window"
[[ ! -e "$home/running.bin" ]] || fail "downloads window: the stopped download was saved"
echo "ok: a close request for the main window while the downloads window asks ends the program"
echo "5 passed, 0 failed"
