#!/usr/bin/env bash
# Builds the Debian package from a build tree into BUILD/package/ and prints its path.
#   scripts/package.sh [build-dir]      (default: build)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out="$build/package"
rm -rf "$out"
mkdir -p "$out"
# cpack writes into the folder it runs in as well as the one it is given: both are ours.
if ! (cd "$out" && cpack --config "$build/CPackConfig.cmake" -B "$out" >cpack.log 2>&1); then
  cat "$out/cpack.log" >&2
  exit 1
fi
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$out/cpack.log")
[[ -f "$deb" ]] || { cat "$out/cpack.log" >&2; exit 1; }
echo "$deb"
