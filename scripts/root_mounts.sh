# Sourced by release-root.sh: the removal of a root that debootstrap may have left half made.
# debootstrap mounts the host's /proc and /sys inside the root it makes, and a run ended while it
# works leaves them mounted there: whatever is mounted under a half-made root goes before the root
# does, deepest first, and its removal never crosses into another file system.
unmount_below() {
  local dir mounts
  dir=$(readlink -f "$1")
  mapfile -t mounts < <(awk -v dir="$dir" '$5 == dir || index($5, dir "/") == 1 { print $5 }' \
    /proc/self/mountinfo | sort -r)
  local mount
  for mount in "${mounts[@]}"; do umount -l "$mount" 2>/dev/null || true; done
}
remove_root() {
  [[ -e "$1" ]] || return 0
  unmount_below "$1"
  rm -rf --one-file-system "$1"
}
