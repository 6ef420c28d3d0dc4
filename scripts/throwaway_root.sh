#!/usr/bin/env bash
# Runs a command as root in a throwaway copy of this system, so that what it
# installs or removes there (dpkg -i, dpkg -r) is gone when it ends and the
# system keeps what it had. In a mount namespace of its own, an overlay file
# system lays a tmpfs over / (every change is written there, and / itself is
# only read); the system's /dev, /proc and /sys are bound into it, /tmp and
# /dev/shm are new and empty, and the command runs chrooted into it. The
# namespace, its mounts and the tmpfs end with the command: nothing of it
# outlives the command, even when it is killed.
#
#   scripts/throwaway_root.sh [--bind DIR | --ro-bind DIR]... COMMAND [ARG...]
#   scripts/throwaway_root.sh --probe
#     --bind DIR     DIR of the system, at the same path and writable: what the
#                    command writes there stays (the rest of the copy does not
#                    see what the system has on other file systems, /tmp among
#                    them where it is one of its own: bind what is needed)
#     --ro-bind DIR  the same, read-only
#   The command starts in the folder the script was started from, which must
#   be in the copy (bound, for instance), with QUORVEL_THROWAWAY_ROOT=1 in its
#   environment and the overlay, named quorvel-root, as its / (a script that
#   may run only in such a copy checks both: in_throwaway_root, in
#   scripts/throwaway_probe.sh); the script exits with the command's status.
#   With --probe it makes the copy and runs nothing in it: it finds out
#   whether a copy can be made here.
#
# Where no such copy can be made (not root, no unshare, mounting not
# permitted, no overlay file system), nothing is run: the script says why in
# one line on standard error, beginning "throwaway root: cannot be made
# here:", and exits with status 1.
set -euo pipefail

cannot() {
  echo "throwaway root: cannot be made here: $*" >&2
  exit 1
}

if [ "${1:-}" != --in-namespace ]; then
  [ "$(id -u)" -eq 0 ] || cannot "not root"
  for tool in unshare chroot mount; do
    command -v "$tool" >/dev/null || cannot "no $tool (util-linux, coreutils)"
  done
  unshare --mount true 2>/dev/null || cannot "no mount namespace may be made (unshare --mount)"
  # The folder the tmpfs is mounted on, in the namespace only: empty on the
  # system all along, and removed at the end.
  base="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-root-XXXXXX")"
  trap 'rmdir "$base"' EXIT
  status=0
  unshare --mount --propagation private -- "$0" --in-namespace "$base" "$@" || status=$?
  exit "$status"
fi

# In the namespace, where every mount is private: none reaches the system.
base="$2"
shift 2
root="$base/root"
mount -t tmpfs -o mode=0755 quorvel-root "$base" 2>/dev/null || cannot "mounting is not permitted"
mkdir "$base/upper" "$base/work" "$root"
mount -t overlay -o "lowerdir=/,upperdir=$base/upper,workdir=$base/work" quorvel-root "$root" 2>/dev/null ||
  cannot "no overlay file system may be mounted over / (overlay)"
for dir in dev proc sys; do
  mount --rbind "/$dir" "$root/$dir"
done
mount -t tmpfs -o mode=1777 quorvel-tmp "$root/tmp"
mount -t tmpfs -o mode=1777 quorvel-shm "$root/dev/shm"
[ "${1:-}" != --probe ] || exit 0

while [ $# -gt 0 ]; do
  case "$1" in
    --bind | --ro-bind)
      if [ $# -lt 2 ] || [ ! -d "$2" ]; then
        echo "throwaway root: $1 needs a folder" >&2
        exit 2
      fi
      dir="$(realpath "$2")"
      mkdir -p "$root$dir"
      mount --bind "$dir" "$root$dir"
      [ "$1" = --bind ] || mount -o remount,bind,ro "$root$dir"
      shift 2
      ;;
    --)
      shift
      break
      ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "throwaway root: no command given" >&2; exit 2; }

# shellcheck disable=SC2016  # expanded by the sh in the copy, on purpose
exec chroot "$root" /usr/bin/env QUORVEL_THROWAWAY_ROOT=1 /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$PWD" "$@"
