#!/usr/bin/env bash
# Runs a command of the project, `make test` unless told otherwise, inside a root of another Debian
# release made from that release's own packages, so that one machine proves both releases the program
# is built for. Needs root (debootstrap, and apt in the root).
#   scripts/release-root.sh RELEASE [COMMAND ...]      RELEASE: 12 or 13
# The root is made once with debootstrap and kept, with the package archives it downloaded, in
# $QUORVEL_ROOTS (default /var/cache/quorvel-search-build); `rm -rf` a root there to start afresh.
# Inside, the checkout is at the same path and builds into build-debian-RELEASE, the packages come from
# the release's lists through the project's own scripts/install-deps.sh, and the X server, the engine's
# sandbox and the unprivileged user work as on a machine of that release (bubblewrap, with the host's
# /proc: the engine's own sandbox needs it to start for another user).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
release=${1:?usage: scripts/release-root.sh RELEASE [COMMAND ...]}
shift
case "$release" in
  12) suite=bookworm ;;
  13) suite=trixie ;;
  *) echo "release-root: no root for Debian '$release' (12 or 13)" >&2; exit 2 ;;
esac
[[ $# -gt 0 ]] || set -- make test BUILD=build-debian-$release
[[ $(id -u) -eq 0 ]] || { echo "release-root: run as root (debootstrap and apt need it)" >&2; exit 2; }

cache=${QUORVEL_ROOTS:-/var/cache/quorvel-search-build}
root="$cache/roots/debian-$release"
archives="$cache/archives/debian-$release"
mirror=${QUORVEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$archives" "$cache/roots"

for tool in debootstrap bwrap; do
  command -v "$tool" >/dev/null || "$top/scripts/install-deps.sh"
  command -v "$tool" >/dev/null || { echo "release-root: $tool is missing" >&2; exit 1; }
done

source "$top/scripts/root_mounts.sh"

# The root, once. A root half made (an interrupted run) is made again from the start.
if [[ ! -f "$root/.complete" ]]; then
  echo "release-root: making a Debian $release root in $root"
  remove_root "$root.partial"
  trap 'unmount_below "$root.partial"' EXIT
  debootstrap --variant=minbase --cache-dir="$archives" "$suite" "$root.partial" "$mirror" \
    >"$cache/debootstrap-$release.log" 2>&1 ||
    { tail -n 30 "$cache/debootstrap-$release.log" >&2; exit 1; }
  unmount_below "$root.partial"
  trap - EXIT
  # The release as its users have it: with its security and point-release updates.
  cat >"$root.partial/etc/apt/sources.list" <<SOURCES
deb $mirror $suite main
deb $mirror $suite-updates main
deb ${mirror%/debian}/debian-security $suite-security main
SOURCES
  remove_root "$root"
  mv "$root.partial" "$root"
  touch "$root/.complete"
fi

# Runs its arguments in the root: the checkout at its own path, a fresh /tmp, /run and /dev/shm, the
# package archives kept outside the root, and only the environment a fresh login would have (plus CI).
# The root is a place to build and test in, not a boundary: its processes run as the host's root,
# with the host's /proc, network and user IDs. They end with this script, and have IPC and a host name
# of their own so that nothing in the root reaches the host's shared memory or renames the host.
in_root() {
  bwrap --die-with-parent --unshare-ipc --unshare-uts \
    --bind "$root" / --bind /proc /proc --dev /dev --ro-bind /sys /sys \
    --perms 1777 --tmpfs /tmp --perms 1777 --tmpfs /dev/shm --tmpfs /run \
    --bind "$archives" /var/cache/apt/archives --bind "$top" "$top" --chdir "$top" \
    --clearenv --setenv PATH /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    --setenv HOME /root --setenv LANG C.UTF-8 --setenv TERM "${TERM:-dumb}" \
    --setenv CI "${CI:-}" --setenv QUORVEL_TEST_SCOPE "${QUORVEL_TEST_SCOPE:-}" \
    --setenv DEBIAN_FRONTEND noninteractive \
    -- "$@"
}

# What the project's own set-up cannot install by itself: make, and its package lists' first read.
if ! in_root sh -c 'command -v make >/dev/null'; then
  in_root apt-get update -qq
  in_root apt-get install -y -qq --no-install-recommends make ca-certificates
fi
echo "release-root: Debian $release ($(sed -n 's/^PRETTY_NAME=//p' "$root/etc/os-release")): $*"
in_root "$@"
