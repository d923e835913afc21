#!/usr/bin/env bash
# Starts the program; without a display says how to start it under a virtual one.
set -euo pipefail
program=$1
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display to open the window on; to start it on a virtual one run: xvfb-run -a $program" >&2
  exit 1
fi
export NO_AT_BRIDGE=1
exec "$program"
