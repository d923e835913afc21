# Sourced by the shell tests that run the real program on an X server of their own (the *_test.sh
# files of tests/gui/, tests/leak/leak_check.sh, tests/packaging/package_test.sh). Every wait here has
# a bound; those that fail end the test through the sourcing script's fail().
# Needs: $work, a scratch directory (open_workspace makes one, or the script does); fail MESSAGE.

# use_own_loopback "$0" "$@": runs the sourcing script again in a network of its own (as root, with ip
# to bring its loopback up), where the publisher's port built into the program is free for the test and
# no name can be looked up outside the machine. Elsewhere the script goes on as it is.
use_own_loopback() {
  if [[ -z "${QUORVEL_TEST_OWN_NET:-}" && $(id -u) -eq 0 ]] && command -v ip >/dev/null &&
    unshare -n true 2>/dev/null; then
    exec unshare -n env QUORVEL_TEST_OWN_NET=1 bash "$@"
  fi
  [[ -z "${QUORVEL_TEST_OWN_NET:-}" ]] || ip link set lo up
}

# open_workspace: makes $work, the scratch directory, and at the script's exit kills every process in
# $pids (the script adds its children), stops the X server and removes $work.
open_workspace() {
  work=$(mktemp -d)
  pids=()
  trap close_workspace EXIT
}
close_workspace() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_x_server
  rm -rf "$work"
}

# Starts Xvfb on a display number it picks itself and points DISPLAY at it. The server lets every local
# client in: an authority file, inherited from an outer xvfb-run, would be unreadable for an unprivileged
# user, and the engine's sandbox refuses to start without it. Leaves the server's pid in $x_server_pid.
start_x_server() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -ac -noreset -nolisten tcp -screen 0 1600x1000x24 2>/dev/null &
  x_server_pid=$!
  exec 3>&-
  local deadline=$((SECONDS + 10))
  while [[ ! -s "$work/display" ]] && ((SECONDS <= deadline)); do sleep 0.05; done
  [[ -s "$work/display" ]] || fail "the X server did not start within 10 s"
  export DISPLAY=":$(cat "$work/display")" NO_AT_BRIDGE=1
  unset XAUTHORITY
}

stop_x_server() {
  [[ -n "${x_server_pid:-}" ]] && kill "$x_server_pid" 2>/dev/null || true
}

# Offline for real: as root, a network namespace of the program's own, so the publisher's name fails at
# once and no query leaves the machine; the X server is reached through its socket file all the same.
# Put "${offline[@]}" before the command.
offline=()
[[ $(id -u) -eq 0 ]] && unshare -n true 2>/dev/null && offline=(unshare -n)

# Whether process PID descends from ANCESTOR: the page process is a descendant of the program, through
# the sandbox's own processes.
descends_from() {
  local pid=$1 ancestor=$2
  while [[ "$pid" -gt 1 ]]; do
    [[ "$pid" -eq "$ancestor" ]] && return 0
    pid=$(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null) || return 1
  done
  return 1
}

# The waits below count seconds on the clock, not rounds: on a loaded machine one round of looking can
# take far longer than its pause.

# wait_until SECONDS COMMAND...: runs COMMAND until it succeeds; returns 1 when it still fails after
# SECONDS.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS <= deadline)) || return 1
    sleep 0.1
  done
}

# What the test's page server (serve_routes, its output in $work/served) has answered, a path a line.
served() { grep -qxF -- "$1" "$work/served"; }
times_served() { grep -cxF -- "$1" "$work/served" || true; }
# served_more PATH COUNT: the page server has answered PATH more than COUNT times.
served_more() { (($(times_served "$1") > $2)); }
alive() { kill -0 "$1" 2>/dev/null; }

# wait_for_engine PROGRAM_PID SECONDS: waits for the web engine's page process under the program.
wait_for_engine() {
  local program=$1 deadline=$((SECONDS + $2)) engine
  while ((SECONDS <= deadline)); do
    for engine in $(pgrep -x WebKitWebProces || true); do
      descends_from "$engine" "$program" && return 0
    done
    sleep 0.1
  done
  fail "the web engine's page process did not start within $2 s"
}

# wait_for_end PID SECONDS: waits for a child of this shell to end, leaving its exit status in
# $exit_status; returns 1 when it is still running after SECONDS.
wait_for_end() {
  local pid=$1 deadline=$((SECONDS + $2))
  while ((SECONDS <= deadline)) && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && return 1
  exit_status=0
  wait "$pid" || exit_status=$?
}

# wait_for_exit PID SECONDS: the same, but a child still running after SECONDS is killed and the test
# fails.
wait_for_exit() {
  wait_for_end "$1" "$2" && return 0
  kill -9 "$1" 2>/dev/null || true
  fail "process $1 did not end within $2 s"
}
