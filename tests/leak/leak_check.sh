#!/usr/bin/env bash
# The real program from start to close under Valgrind's memcheck, on an X server of its own:
# started offline in a fresh directory, left until the web engine's page process is up, then
# closed as its close box would close it. Fails when a block is definitely lost with the program's
# own code (app/, browser/, core/) in the stack that allocated it, after the libraries' own
# one-time blocks are set aside (gui_libraries.supp, and GLib's and GTK's files when installed).
# The engine's page process is a process of its own and is not checked.
#   leak_check.sh PROGRAM X_WINDOW_TOOL
set -euo pipefail
app=$(realpath "$1") xtool=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
artifacts=${ARTIFACT_DIR:-$(dirname "$app")}
log="$artifacts/leak_check.log"
title="Quorvel私服搜索工具"
command -v valgrind >/dev/null || { echo "leak_check: valgrind is not installed" >&2; exit 2; }

work=$(mktemp -d)
chmod 755 "$work"
server_pid=""
program_pid=""
cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
started=$SECONDS
say() { echo "[$((SECONDS - started)) s] $*"; }

exec 3> "$work/display"
Xvfb -displayfd 3 -ac -noreset -nolisten tcp -screen 0 1600x1000x24 2>/dev/null &
server_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
# The server lets every local client in; an inherited authority file would only stand in the way
# of the engine's sandbox.
export DISPLAY=":$(cat "$work/display")" NO_AT_BRIDGE=1
unset XAUTHORITY

suppressions=(--suppressions="$here/gui_libraries.supp")
for file in /usr/share/glib-2.0/valgrind/glib.supp /usr/share/gtk-3.0/valgrind/gtk.supp; do
  [[ -f "$file" ]] && suppressions+=(--suppressions="$file")
done

mkdir "$work/program" && cp "$app" "$work/program/quorvel-search"
# Offline for real: a network namespace of its own (as root), so the publisher's name fails at once
# and no query leaves the machine. unshare runs valgrind in its own process, so the pid stays.
offline=()
[[ $(id -u) -eq 0 ]] && unshare -n true 2>/dev/null && offline=(unshare -n)
"${offline[@]}" valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --num-callers=30 --trace-children=no --child-silent-after-fork=yes --fullpath-after= \
  "${suppressions[@]}" --log-file="$log" "$work/program/quorvel-search" &
program_pid=$!

window=$("$xtool" wait "$title" 300) || fail "the window did not open"
say "window open"

# The page process is a descendant of the program (through the sandbox's own processes).
descends_from_program() {
  local pid=$1
  while [[ "$pid" -gt 1 ]]; do
    [[ "$pid" -eq "$program_pid" ]] && return 0
    pid=$(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null) || return 1
  done
  return 1
}
engine=""
for _ in $(seq 1800); do
  for pid in $(pgrep -x WebKitWebProces || true); do
    descends_from_program "$pid" && engine=$pid && break 2
  done
  sleep 0.1
done
[[ -n "$engine" ]] || fail "the web engine's page process did not start"
say "page process up"
sleep 2

"$xtool" close "$window"
status=0
wait "$program_pid" || status=$?
program_pid=""
say "program ended with $status"
[[ $status -eq 0 ]] || fail "closing the window ended the program with $status (log: $log)"

# One loss record per paragraph of the log; keep the definite ones with a frame of our own code.
own=$(awk -v own="$top/(app|browser|core)/" '
  /are definitely lost in loss record/ { record = $0; keep = 0; inside = 1; next }
  inside && /^==[0-9]+== *$/ { if (keep) print record "\n"; inside = 0; next }
  inside { record = record "\n" $0; if ($0 ~ own) keep = 1 }
' "$log")
summary=$(grep -E "definitely lost:|suppressed:" "$log" | sed 's/^==[0-9]*== *//' | tr -s ' ' | paste -sd ';' -)
say "${summary:-no leak summary}"
if [[ -n "$own" ]]; then
  echo "$own" >&2
  fail "blocks definitely lost by the program's own code (log: $log)"
fi
echo "ok: start to close loses no block of the program's own"
