#!/usr/bin/env bash
# The real program, offline, on an X server of its own, closed the moment its window maps (while it
# starts its web engine), RUNS times in a row (20 unless told): every single close must end it, with
# exit code 0. Prints how many closes ended the program, and how long the runs took.
#   close_at_map_test.sh PROGRAM X_WINDOW_TOOL [RUNS]
set -euo pipefail
app=$1 xtool=$2 runs=${3:-20}
title="Quorvel私服搜索工具"

work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null || true
  stop_x_server
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The X server of our own, the offline prefix and the bounded wait for the program's end.
source "$(dirname "$0")/../support/x_session.sh"
start_x_server
cp "$app" "$work/quorvel-search"

closed=0
started=$SECONDS
for run in $(seq "$runs"); do
  "${offline[@]}" "$work/quorvel-search" 2>>"$work/stderr" &
  pid=$!
  window=$("$xtool" wait "$title" 60) || { cat "$work/stderr" >&2; fail "run $run: the window did not open"; }
  "$xtool" close "$window"
  # An ended program is gone within a few seconds, even on a loaded machine.
  if ! wait_for_end "$pid" 15; then
    echo "run $run: the close was passed over; the program still runs 15 s later" >&2
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
  elif [[ $exit_status -eq 0 ]]; then
    closed=$((closed + 1))
  else
    echo "run $run: the program ended with $exit_status" >&2
  fi
  pid=""
done
echo "closed $closed of $runs in $((SECONDS - started)) s"
[[ $closed -eq $runs ]] || { cat "$work/stderr" >&2; exit 1; }
