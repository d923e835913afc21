#!/usr/bin/env bash
# A half-made release root with file systems still mounted under it, as a run ended while debootstrap
# works leaves it (the host's /proc and /sys, and mounts within mounts): removing it unmounts them
# first and removes the rest, and nothing of the host's is touched. Runs in a mount namespace of its
# own, so a failure leaves no mount behind; needs root, and is skipped without it.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
if [[ -z "${ROOT_MOUNTS_TEST_OWN_NS:-}" ]]; then
  if [[ $(id -u) -ne 0 ]] || ! unshare -m --propagation private true 2>/dev/null; then
    echo "skipped: needs root and a mount namespace of its own"
    exit 0
  fi
  exec unshare -m --propagation private env ROOT_MOUNTS_TEST_OWN_NS=1 bash "$0" "$@"
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$top/scripts/root_mounts.sh"

work=$(mktemp -d)
trap 'umount -R "$work" 2>/dev/null || true; rm -rf --one-file-system "$work"' EXIT
partial="$work/debian-13.partial"
mkdir -p "$partial"/{proc,sys,var/cache,usr/bin}
echo kept >"$work/beside"
touch "$partial/usr/bin/tool"
mount -t proc proc "$partial/proc"
mount --bind /sys "$partial/sys"
mount -t tmpfs tmpfs "$partial/var/cache"
mkdir "$partial/var/cache/apt"
mount -t tmpfs tmpfs "$partial/var/cache/apt"
touch "$partial/var/cache/apt/archive.deb"

remove_root "$partial"
[[ ! -e "$partial" ]] || fail "the half-made root is still there: $(ls -A "$partial")"
if awk -v dir="$work" 'index($5, dir "/") == 1' /proc/self/mountinfo | grep -q .; then
  fail "mounts are left under it: $(awk -v dir="$work" 'index($5, dir "/") == 1 { print $5 }' /proc/self/mountinfo)"
fi
[[ -r /proc/self/status && -d /sys/kernel ]] || fail "the host's /proc or /sys was touched"
[[ "$(cat "$work/beside")" == kept ]] || fail "a file beside the root went"
# A root that is not there is nothing to remove.
remove_root "$work/none" || fail "removing a root that is not there failed"
echo "ok: a half-made root with mounts under it is removed, the host's file systems untouched"
