#!/usr/bin/env bash
# The real program, offline, closed the moment its window maps (while it starts its web engine),
# RUNS times in a row (20 unless told): every single close must end it, with exit code 0.
# Prints how many closes ended the program, and how long the runs took.
#   close_at_map_test.sh PROGRAM X_WINDOW_TOOL [RUNS]
# Needs an X display (the test scripts run the GUI tests under xvfb-run when there is none).
set -euo pipefail
app=$1 xtool=$2 runs=${3:-20}
title="Quorvel私服搜索工具"
[[ -n "${DISPLAY:-}" ]] || { echo "FAIL: no X display" >&2; exit 1; }
export NO_AT_BRIDGE=1

work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n "$pid" ]] && kill -9 "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$app" "$work/quorvel-search"
# Offline for real (as root): the publisher's name fails at once and the start does not wait on a network.
offline=()
[[ $(id -u) -eq 0 ]] && unshare -n true 2>/dev/null && offline=(unshare -n)

closed=0
started=$SECONDS
for run in $(seq "$runs"); do
  "${offline[@]}" "$work/quorvel-search" 2>>"$work/stderr" &
  pid=$!
  window=$("$xtool" wait "$title" 60) || { cat "$work/stderr" >&2; echo "FAIL: run $run: the window did not open" >&2; exit 1; }
  "$xtool" close "$window"
  # Bounded: an ended program is gone within a few seconds, even on a loaded machine.
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "run $run: the close was passed over; the program still runs 15 s later" >&2
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
  else
    status=0
    wait "$pid" || status=$?
    if [[ $status -eq 0 ]]; then
      closed=$((closed + 1))
    else
      echo "run $run: the program ended with $status" >&2
    fi
  fi
  pid=""
done
echo "closed $closed of $runs in $((SECONDS - started)) s"
[[ $closed -eq $runs ]] || { cat "$work/stderr" >&2; exit 1; }
