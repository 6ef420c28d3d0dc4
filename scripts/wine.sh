# shellcheck shell=bash
# What the scripts that run Windows programs under wine share
# (scripts/windows_test.sh, scripts/package.sh); sourced, not run.
#
#   wine_start PREFIX  makes or updates the wine prefix PREFIX (some seconds
#                      the first time) and waits until every process of that
#                      has ended: a program started meanwhile can fail. Then
#                      it keeps one wine server for the whole run, warmed up:
#                      otherwise each captured run waits for wine's
#                      background processes. Where no runtime folder of the
#                      user's is named (XDG_RUNTIME_DIR), it names one; where
#                      TMPDIR is set, it puts commands first on PATH that run
#                      wine's own without it.
#   wine_stop          ends that server, if wine_start started one, and
#                      removes those folders.
wine_start() {
  export WINEPREFIX="$1" WINEDEBUG=-all
  # Wine 10 (Debian 13) ends at once, "free(): invalid pointer", whenever
  # TMPDIR is set, to any folder or none: its programs are run without it
  # (the tests' own scratch folders stay where TMPDIR says).
  if [ -n "${TMPDIR+set}" ]; then
    wine_shims="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-wine-shims-XXXXXX")"
    local tool real
    for tool in wine wine64 wineboot wineserver winepath; do
      real="$(command -v "$tool")" || continue
      printf '#!/bin/sh\nexec env -u TMPDIR '\''%s'\'' "$@"\n' "$real" >"$wine_shims/$tool"
      chmod 755 "$wine_shims/$tool"
    done
    export PATH="$wine_shims:$PATH"
  fi
  # Wine 10 (Debian 13) wants the user's runtime folder, which a login
  # session names (XDG_RUNTIME_DIR) and a job run as root may not: without
  # it wine writes an error into the console. A private one then, which
  # wine_stop removes.
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
    wine_runtime_dir="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-wine-runtime-XXXXXX")"
    export XDG_RUNTIME_DIR="$wine_runtime_dir"
  fi
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  wineserver -p 2>/dev/null || true  # (one may be running already)
  wine_started=1
  wine cmd /c exit >/dev/null 2>&1 || true
}

wine_stop() {
  [ "${wine_started:-0}" -eq 1 ] || return 0
  wineserver -k 2>/dev/null || true
  [ -z "${wine_runtime_dir:-}" ] || rm -rf "$wine_runtime_dir"
  [ -z "${wine_shims:-}" ] || rm -rf "$wine_shims"
}
