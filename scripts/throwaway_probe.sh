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
#   fs_kind FOLDER         the kind of file system FOLDER is on: ext4, tmpfs,
#                          ... (of the last mount there, where one is mounted
#                          over another).
dpkg_state() { dpkg-query -W -f='${db:Status-Abbrev}${Version}' quorvel 2>/dev/null || true; }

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
