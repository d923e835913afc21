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
program_pid=""
cleanup() {
  [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null || true
  stop_x_server
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
started=$SECONDS
say() { echo "[$((SECONDS - started)) s] $*"; }
# The X server of our own, the offline prefix and the bounded waits for the engine and the program.
source "$top/tests/support/x_session.sh"

start_x_server

suppressions=(--suppressions="$here/gui_libraries.supp")
for file in /usr/share/glib-2.0/valgrind/glib.supp /usr/share/gtk-3.0/valgrind/gtk.supp; do
  [[ -f "$file" ]] && suppressions+=(--suppressions="$file")
done

mkdir "$work/program" && cp "$app" "$work/program/quorvel-search"
# Offline (x_session.sh): unshare runs valgrind in its own process, so the pid stays.
"${offline[@]}" valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --num-callers=30 --trace-children=no --child-silent-after-fork=yes --fullpath-after= \
  "${suppressions[@]}" --log-file="$log" "$work/program/quorvel-search" &
program_pid=$!

window=$("$xtool" wait "$title" 300) || fail "the window did not open"
say "window open"

# Under Valgrind everything is many times slower than usual, and more so on a loaded machine (the start
# to the page process has taken over ten minutes while other builds ran): the bounds are generous.
wait_for_engine "$program_pid" 900
say "page process up"
# Not a decision: a moment for the built-in page to load, so that the run covers a page shown too.
sleep 2

"$xtool" close "$window"
wait_for_exit "$program_pid" 900
program_pid=""
say "program ended with $exit_status"
[[ $exit_status -eq 0 ]] || fail "closing the window ended the program with $exit_status (log: $log)"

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
