#!/usr/bin/env bash
# The real program, started as a user starts it, on an X server of its own:
#  1. offline, in a fresh directory: the built-in list is written beside it, the window opens,
#     and closing it ends the program with exit code 0;
#  2. as an unprivileged user in a directory it cannot write, with a data folder it cannot make either:
#     the error box comes first, with the program's title, then the window opens anyway, and closing it
#     still ends the program normally;
#  3. closed the moment its window appears, while the engine starts: it ends with exit code 0.
set -euo pipefail
app=$1 sitelist=$2 xtool=$3
artifacts=${ARTIFACT_DIR:-$(dirname "$app")}
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  stop_x_server
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The X server of our own, the offline prefix and the bounded waits for the engine.
source "$(dirname "$0")/../support/x_session.sh"

# Closes the window as its close box would and waits (bounded) for the program to end; leaves its
# exit status in $status. One close ends the program at any moment after its window appears: a
# close that is passed over fails the test.
close_and_wait() {
  local window=$1 pid=$2
  "$xtool" close "$window"
  if ! wait_for_end "$pid" 30; then
    kill -9 "$pid" 2>/dev/null || true
    fail "the close was passed over: the program still ran 30 s after its window was closed"
  fi
  status=$exit_status
}

# Our own server, open to every local user so the unprivileged run can connect too.
start_x_server
title="Quorvel私服搜索工具"

# The window starts the web engine once it is on screen. Steps 1 and 2 close once it is up, step 3 while
# it starts.

# 1. Offline start.
mkdir "$work/offline" && cp "$app" "$work/offline/quorvel-search"
"${offline[@]}" "$work/offline/quorvel-search" & pid=$!
window=$("$xtool" wait "$title" 60) || fail "the window did not open"
cmp -s "$work/offline/Website_sffb.txt" <("$sitelist" builtin) || fail "the list file is not the built-in copy"
wait_for_engine "$pid" 60
import -window root "$artifacts/offline-start.png" 2>/dev/null || true
close_and_wait "$window" "$pid"
[[ $status -eq 0 ]] || fail "closing the window ended the program with $status"
echo "ok: offline start writes the built-in copy, opens, closes with 0"

# 2. A directory the user cannot write, and a data folder that cannot be made: XDG_DATA_HOME is root's.
mkdir "$work/locked" && cp "$app" "$work/locked/quorvel-search" && chmod 755 "$work/locked"
mkdir -m 755 "$work/no-data"
# The user's own home; our X server needs no authority file (and root's is not the user's to read).
mkdir "$work/home" && chown 65534:65534 "$work/home"
"${offline[@]}" setpriv --reuid=65534 --regid=65534 --clear-groups env -u XAUTHORITY HOME="$work/home" XDG_RUNTIME_DIR= \
  XDG_DATA_HOME="$work/no-data" \
  "$work/locked/quorvel-search" 2>"$work/locked.err" & pid=$!
box=$("$xtool" wait "quorvel-search" 60) || fail "no error box titled with the program's name"
# The box is up, so the program has come that far. Once it has answered a ping from the box's event
# loop it has done whatever it does while the box waits: the window must not be there, and the program
# and its box must be.
"$xtool" ping "$box" 30 || fail "the program did not answer a ping while its error box was up"
if "$xtool" wait "$title" 0 >/dev/null; then fail "the window opened before the error box was answered"; fi
kill -0 "$pid" 2>/dev/null || fail "the program ended while its error box was unanswered"
"$xtool" wait "quorvel-search" 0 >/dev/null || fail "the error box went away unanswered"
import -window root "$artifacts/unwritable-start.png" 2>/dev/null || true
"$xtool" close "$box"
window=$("$xtool" wait "$title" 60) || fail "the window did not open after the error box"
[[ ! -e "$work/locked/Website_sffb.txt" ]] || fail "a list file appeared in the locked directory"
[[ ! -e "$work/home/.local/share/quorvel-search" ]] || fail "a data folder appeared outside XDG_DATA_HOME"
wait_for_engine "$pid" 60
close_and_wait "$window" "$pid"
[[ $status -eq 0 ]] || { cat "$work/locked.err" >&2; fail "closing the window ended the program with $status"; }
echo "ok: unwritable directory and data folder show the error box first, then the window; closes with 0"

# 3. Closed the moment its window appears, while the web engine starts.
"${offline[@]}" "$work/offline/quorvel-search" & pid=$!
window=$("$xtool" wait "$title" 60) || fail "the window did not open"
close_and_wait "$window" "$pid"
[[ $status -eq 0 ]] || fail "closing the window at once ended the program with $status"
echo "ok: closed the moment its window appears, ends with 0"
echo "3 passed, 0 failed"
