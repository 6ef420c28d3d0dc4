# shellcheck shell=bash
# What the scripts that install quorvel in a throwaway copy of this system
# and make the packages again elsewhere share (scripts/package.sh,
# scripts/package_check_test.sh); sourced, not run.
#
#   dpkg_state             what dpkg says of quorvel here: its state and
#                          version, or nothing.
#   throwaway_probe CMD..  runs CMD, a probe of scripts/throwaway_root.sh:
#                          status 0 when the copy can be made; else status 1,
#                          with the reason the probe gave in throwaway_why. A
#                          probe that fails otherwise ends the script, through
#                          the script's own fail.
#   root_mount             the type and name of the file system mounted at /,
#                          as this process sees it: "ext4 /dev/sda1", say, or
#                          "overlay quorvel-root" in a throwaway copy.
#   in_throwaway_root      status 0 in a copy that scripts/throwaway_root.sh
#                          made, and only there: QUORVEL_THROWAWAY_ROOT=1 in
#                          the environment, as that script sets it, and / its
#                          overlay. Exported by hand, the variable alone is
#                          not enough.
#   fs_kind FOLDER         the kind of file system FOLDER is on: ext4, tmpfs,
#                          ... (of the last mount there, where one is mounted
#                          over another).
dpkg_state() { dpkg-query -W -f='${db:Status-Abbrev}${Version}' quorvel 2>/dev/null || true; }

root_mount() {
  # /proc/self/mountinfo: the mount point is the 5th field, and the type and
  # the name follow the field "-"; of mounts at /, the last one is seen.
  awk '$5 == "/" { for (i = 7; i < NF && $i != "-"; i++) continue; root = $(i + 1) " " $(i + 2) }
    END { print root }' /proc/self/mountinfo 2>/dev/null || true
}

in_throwaway_root() { [ "${QUORVEL_THROWAWAY_ROOT:-}" = 1 ] && [ "$(root_mount)" = "overlay quorvel-root" ]; }

throwaway_probe() {
  local prefix="throwaway root: cannot be made here: "
  throwaway_why="$("$@" 2>&1)" && return 0
  case "$throwaway_why" in
    "$prefix"*)
      throwaway_why="${throwaway_why#"$prefix"}"
      return 1
      ;;
  esac
  echo "$throwaway_why"
  fail "$* failed"
}

fs_kind() {
  local kind
  kind="$(findmnt -n -o FSTYPE -T "$1" 2>/dev/null | tail -n 1)" || true
  [ -n "$kind" ] || kind="$(stat -f -c %T "$1")"
  echo "$kind"
}
