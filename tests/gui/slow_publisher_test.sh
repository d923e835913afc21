#!/usr/bin/env bash
# The real program, in its build that finds the publisher on loopback, against publishers gone wrong,
# started the way a desktop's launcher starts it (with a start-up notification ID):
#  1. a publisher that floods: the window appears within 12 s, the list file never grows past 16 MiB
#     while it waits, and the built-in copy is written in its place;
#  2. a publisher that drips a byte every 1.5 s: the window appears within 12 s all the same;
#  3. a second start while the first still waits for a slow publisher: both windows appear with the
#     publisher's list, and no error box.
# In each, the program completes the launcher's start-up notification.
set -euo pipefail
app=$1 serve=$2 sitelist=$3 xtool=$4 port=$5
work=$(mktemp -d)
chmod 755 "$work"
server_pid=""
watch_pid=""
cleanup() {
  [[ -n "$watch_pid" ]] && kill "$watch_pid" 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  pkill -9 -f "$work/" 2>/dev/null || true
  stop_x_server
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/../support/x_session.sh"

title="Quorvel私服搜索工具"
bound=$((16 * 1024 * 1024))
# The engine's data of these starts stays in the scratch folder, not in the home of whoever runs them.
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"

start_x_server

# serve ANSWER: the publisher on its port, answering the list with ANSWER (@flood or @drip).
serve() {
  [[ -n "$server_pid" ]] && { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; }
  "$serve" "$port" "/sf_html/Website_sffb.txt=$1" >"$work/served" 2>&1 &
  server_pid=$!
  wait_until 10 grep -qx listening "$work/served" || fail "the publisher did not start on port $port"
}

# listen_for_startup ID: a launcher's wait for the start ID to complete, in the background; its pid in
# $listener.
listen_for_startup() {
  "$xtool" startup "$1" 60 >"$work/startup-$1" &
  listener=$!
  wait_until 10 grep -qx listening "$work/startup-$1" || fail "the start-up listener did not start"
}

# The largest size the list file had, looked at every 10 ms, written to $work/largest.
watch_list_file() {
  local file=$1 largest=0 size
  while :; do
    size=$(stat -c %s "$file" 2>/dev/null || echo 0)
    ((size > largest)) && largest=$size && echo "$largest" >"$work/largest"
    sleep 0.01
  done
}

# start_in DIR ID: the program copied into DIR, started with the start-up ID; its pid in $pid and
# the time it was started (ms) in $started.
start_in() {
  [[ -e "$1/quorvel-search" ]] || { mkdir -p "$1" && cp "$app" "$1/quorvel-search"; }
  started=$(date +%s%3N)
  DESKTOP_STARTUP_ID="$2" "$1/quorvel-search" 2>>"$work/program.err" &
  pid=$!
}

close_all() {
  local window
  while window=$("$xtool" wait "$title" 0); do
    "$xtool" close "$window"
    wait_until 30 bash -c "! '$xtool' wait '$title' 0 | grep -qx '$window'" || fail "a window did not close"
  done
}

# 1 and 2: one start against each publisher gone wrong.
for answer in @flood @drip; do
  serve "$answer"
  name=${answer#@}
  listen_for_startup "$name-start_TIME1"
  echo 0 >"$work/largest"
  watch_list_file "$work/$name/Website_sffb.txt" & watch_pid=$!
  start_in "$work/$name" "$name-start_TIME1"
  window=$("$xtool" wait "$title" 30) || fail "$name: the window did not open within 30 s"
  took=$(($(date +%s%3N) - started))
  kill "$watch_pid"; wait "$watch_pid" 2>/dev/null || true; watch_pid=""
  ((took <= 12000)) || fail "$name: the window took $took ms to appear"
  grep -qx /sf_html/Website_sffb.txt "$work/served" || fail "$name: the publisher was never asked"
  largest=$(cat "$work/largest")
  ((largest <= bound)) || fail "$name: the list file grew to $largest bytes"
  cmp -s "$work/$name/Website_sffb.txt" <("$sitelist" builtin) || fail "$name: the list file is not the built-in copy"
  wait_for_end "$listener" 30 || fail "$name: the start-up notification was never completed"
  ((exit_status == 0)) || fail "$name: the start-up notification was never completed"
  "$xtool" close "$window"
  wait_for_exit "$pid" 30
  ((exit_status == 0)) || fail "$name: the program ended with $exit_status"
  echo "ok: a publisher that ${name}s: the window after $took ms, the list file at most $largest bytes"
done

# 3. A second start from the menu while the first still waits for a slow publisher that does send its
#    list: the second begins its refresh once the publisher has the first's request.
"$sitelist" builtin >"$work/list.txt"
serve "@slow:$work/list.txt"
listen_for_startup "first_TIME2"
first_listener=$listener
listen_for_startup "second_TIME3"
start_in "$work/twice" first_TIME2
first=$pid
wait_until 20 grep -qx /sf_html/Website_sffb.txt "$work/served" || fail "two starts: the first never asked the publisher"
start_in "$work/twice" second_TIME3
second=$pid
wait_until 40 bash -c "[[ \$('$xtool' count '$title') -eq 2 ]]" ||
  fail "two starts: $("$xtool" count "$title") windows after 40 s (stderr: $(cat "$work/program.err"))"
if "$xtool" wait quorvel-search 0 >/dev/null; then fail "two starts: an error box appeared"; fi
[[ $(grep -cx /sf_html/Website_sffb.txt "$work/served") -eq 2 ]] || fail "two starts: not two requests"
for l in "$first_listener" "$listener"; do
  wait_for_end "$l" 30 && ((exit_status == 0)) || fail "two starts: a start-up notification was never completed"
done
cmp -s "$work/twice/Website_sffb.txt" "$work/list.txt" || fail "two starts: the list file is not the publisher's"
close_all
wait_for_exit "$first" 30
wait_for_exit "$second" 30
echo "ok: a second start while the first waits for the publisher: both windows open, no error box"
echo "3 passed, 0 failed"
