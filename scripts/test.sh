#!/usr/bin/env bash
# Runs every test: the core tests, then the GUI tests (under a virtual X server when there is no
# display), then the sanitizer build of the core and the leak check, and in CI the fuzz targets.
# QUORVEL_TEST_SCOPE=release stops after the GUI tests: what a second release must prove is that the
# program builds, passes and packages there; the sanitizers judge the same core code on either.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
export NO_AT_BRIDGE=1

# Each phase says how long it took, so a slow run shows where its time went.
phase_started=$SECONDS
phase_done() {
  echo "== $1: $((SECONDS - phase_started)) s"
  phase_started=$SECONDS
}

# The virtual X server never resets. By default it does once its last client has gone, and a client
# that connects in that moment (the next test starting while the one before still leaves, its page
# processes last) is cut off: "unable to open display", "Unable to initialize GTK+". Measured: four
# loops of xdpyinfo on one server, 5 connections in 600 refused without -noreset, none with it.
xvfb_args="-screen 0 1600x1000x24 -noreset"

run_ctest() {
  local dir=$1; shift
  if [[ -z "${DISPLAY:-}" ]]; then
    xvfb-run -a -s "$xvfb_args" ctest --test-dir "$dir" --output-on-failure "$@"
  else
    ctest --test-dir "$dir" --output-on-failure "$@"
  fi
}

# The core tests in parallel; the GUI tests one at a time, since they share the display's pointer.
ctest --test-dir "$build" --output-on-failure -j2 -LE gui
phase_done "core tests"
run_ctest "$build" -L gui
phase_done "GUI tests"

if [[ "${QUORVEL_TEST_SCOPE:-}" == release ]]; then
  exit 0
fi

# The core again under AddressSanitizer and UndefinedBehaviorSanitizer. Built as one source per target
# (a unity build): the instrumented compile is the longest step of a run, and this halves it.
cmake -S . -B "$build-sanitize" -G Ninja -DQUORVEL_SANITIZE=ON -DQUORVEL_GUI=OFF -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$build-sanitize"
ctest --test-dir "$build-sanitize" --output-on-failure -j2 -L core
phase_done "sanitizer build and core tests"

# The window program from start to close under Valgrind: every block its own code allocates is freed,
# the parts of every view's record among them.
tests/leak/leak_check.sh "$build/app/quorvel-search" "$build/tests/gui/x_window_tool"
phase_done "leak check"

# In CI, or when asked with FUZZ_SECONDS, each fuzz target runs too (30 s each unless told otherwise).
if [[ ( -n "${CI:-}" && "${CI}" != "false" && "${CI}" != "0" ) || -n "${FUZZ_SECONDS:-}" ]]; then
  FUZZ_SECONDS=${FUZZ_SECONDS:-30} scripts/fuzz.sh "$build-fuzz"
  phase_done "fuzz build and targets"
fi
