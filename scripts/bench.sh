#!/usr/bin/env bash
# Runs every benchmark and prints one table: each figure, its reference measured in the same
# run, and the ratio. GUI benchmarks run under a virtual X server when there is no display.
set -euo pipefail
build=${1:-build}
export NO_AT_BRIDGE=1
with_display() {
  # -noreset: see scripts/test.sh.
  if [[ -z "${DISPLAY:-}" ]]; then xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$@"; else "$@"; fi
}
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -u +%Y-%m-%d)"
printf '%-44s %13s %13s %8s\n' "figure (median)" "ours" "reference" "ratio"
for bench in bench_reader bench_refresh; do
  exe=$(find "$build/tests/bench" -maxdepth 1 -name "$bench" -type f | head -n 1)
  [[ -n "$exe" ]] && "$exe" | grep -E '\((no )?target' || true
done
with_display "$build/tests/bench/bench_fill" | grep -E '\((no )?target'
with_display "$build/tests/bench/bench_startup" "${STARTUP_RUNS:-5}" | grep -E '\((no )?target'
with_display "$build/tests/bench/bench_download" | grep -E '\((no )?target'
echo "ratio: ours / reference in time or memory, lower is better; the reader's is lines per second, ours / wc -l, higher is better"
