#!/usr/bin/env bash
# The real program (its build that finds the publisher on loopback, with no publisher there, so it shows
# the built-in list) on an X server and an accessibility bus of the test's own, read by a screen
# reader's means (list_accessibility_reader.py, through AT-SPI): the site lists' entries by name, the
# selection following real arrow keys with the events a reader follows, an entry's default action
# opening it, and the browser pane's document in the tree.
set -euo pipefail
app=$1 xtool=$2 built_in_list=$3
reader="$(dirname "$0")/list_accessibility_reader.py"
# The X server of our own, the bounded waits, and a loopback of the test's own.
source "$(dirname "$0")/../support/x_session.sh"
use_own_loopback "$0" "$@"
# A session bus of the test's own, on which the accessibility bus is found.
if [[ -z "${A11Y_TEST_OWN_BUS:-}" ]]; then
  exec dbus-run-session -- env A11Y_TEST_OWN_BUS=1 bash "$0" "$@"
fi

open_workspace
fail() { echo "FAIL: $*" >&2; [[ -s "$work/program.err" ]] && tail -20 "$work/program.err" >&2; exit 1; }

start_x_server
# This test alone talks to the accessibility bus; the toolkit loads its bridge to it.
unset NO_AT_BRIDGE
export GTK_MODULES=gail:atk-bridge
# The session bus starts the accessibility bus (at-spi-bus-launcher) on the first request for its address.
wait_until 10 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  >/dev/null || fail "the accessibility bus did not start"

title="Quorvel私服搜索工具"
mkdir "$work/program" && cp "$app" "$work/program/quorvel-search"
"$work/program/quorvel-search" 2> "$work/program.err" & pid=$!
pids+=("$pid")
window=$("$xtool" wait "$title" 60) || fail "the window did not open"
"$xtool" ping "$window" 60 || fail "the program did not answer a ping within 60 s of its window showing"
# The reader clicks an entry and leaves the pointer there: its keys go to the window under it.
# Debian's Python, whose packages hold the reader's library (python3-pyatspi).
/usr/bin/python3 "$reader" "$pid" "$built_in_list" || fail "the lists did not read as a screen reader needs them"

"$xtool" close "$window"
wait_for_exit "$pid" 30
[[ $exit_status -eq 0 ]] || fail "closing the window ended the program with $exit_status"
echo "ok: closed with 0"
