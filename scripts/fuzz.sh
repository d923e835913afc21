#!/usr/bin/env bash
# Builds the fuzz targets with clang, under AddressSanitizer and UndefinedBehaviorSanitizer, and runs each
# for FUZZ_SECONDS seconds (60 by default) from a scratch copy of its seeds in tests/fuzz/corpus/, so the
# committed seeds never grow. An input that breaks a target is kept in $build/crashes/ and fails the run.
#   scripts/fuzz.sh [build-dir]      (default: build-fuzz)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DQUORVEL_GUI=OFF -DQUORVEL_FUZZ=ON \
  -DQUORVEL_SANITIZE=ON >/dev/null
cmake --build "$build" --target quorvel_fuzz_targets

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
crashes="$build/crashes"
mkdir -p "$crashes"
failed=()
mapfile -t targets <"$build/tests/fuzz/targets.txt"

# Runs one target; its log and its exit status stay in the scratch folder.
run_target() {
  local target=$1
  cp -r "tests/fuzz/corpus/$target" "$scratch/$target"
  # The targets never wait, so an input that takes 10 s is a hang.
  local status=0
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$crashes/$target-" "$scratch/$target" >"$scratch/$target.log" 2>&1 || status=$?
  echo "$status" >"$scratch/$target.status"
}

# As many targets at a time as there are cores: each target is one process on one core.
jobs=$(nproc)
running=0
for target in "${targets[@]}"; do
  echo "fuzz: $target for ${seconds}s"
  run_target "$target" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

for target in "${targets[@]}"; do
  if [[ "$(cat "$scratch/$target.status")" != 0 ]]; then
    failed+=("$target")
    echo "fuzz: $target failed:"
    tail -n 40 "$scratch/$target.log"
  fi
  echo "fuzz: $target"
  grep -E '^(Done|stat::number_of_executed_units)' "$scratch/$target.log" | sed "s/^/  /" || true
done

echo "fuzz targets ran ${seconds}s each"
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: FAILED: ${failed[*]}; inputs kept in $crashes/" >&2
  echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
  exit 1
fi
echo "fuzz: ${#targets[@]} passed, 0 failed"
