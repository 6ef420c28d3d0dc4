#!/usr/bin/env bash
# The package check leaves alone the quorvel a system has: with another
# version installed before it (0.9-1, a package of three files made here with
# dpkg-deb), `scripts/package.sh --check` passes, checking the installed
# package for real, and after it that version is still installed, its files
# as they were (dpkg --verify) and its program the one that runs.
#
# All of it runs in a throwaway copy of this system (scripts/throwaway_root.sh),
# so that 0.9 is never installed on the system itself; the package check then
# makes its own copy of that copy. The system's own quorvel, or its absence,
# is checked to be as it was. The packages are built in build-package/ and
# build-package-windows/, as by the package check itself.
#
# Needs root and mounts; where the throwaway copy cannot be made the test says
# so in one line and is skipped, but under CI=true it fails.
#
# Environment: JOBS (default 2), CI
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "package check test: $*"
  exit 1
}
# shellcheck source=scripts/throwaway_probe.sh
. scripts/throwaway_probe.sh

# The other version's files, and what its program says.
old_files=(/usr/bin/quorvel /usr/share/doc/quorvel/copyright /usr/share/quorvel/0.9)
old_says="quorvel 0.9, an older package"

if [ "${1:-}" = --in-copy ]; then
  [ "${QUORVEL_THROWAWAY_ROOT:-}" = 1 ] || fail "--in-copy runs only in a throwaway root"
  scratch="$2"
  dpkg -i "$scratch/quorvel_0.9-1_all.deb" >/dev/null
  [ "$(dpkg_state)" = "ii 0.9-1" ] || fail "quorvel 0.9-1 did not install: '$(dpkg_state)'"
  # CI=true: the package check may not skip the installed package here. Its
  # scratch folders are on the system's file system, as they are outside,
  # not in the copy's: CPack counts a folder's size on its file system into
  # the .deb's Installed-Size (4 KiB on ext4, next to nothing on tmpfs).
  status=0
  CI=true TMPDIR="$scratch/tmp" JOBS="${JOBS:-2}" scripts/package.sh --check 2>&1 | tee "$scratch/log" ||
    status=$?
  [ "$status" -eq 0 ] || fail "the package check failed, with quorvel 0.9-1 installed"
  grep -qx 'dpkg -r removed its [0-9]* files and folders, and dpkg -P the rest' "$scratch/log" ||
    fail "the package check did not check the installed package"
  [ "$(dpkg_state)" = "ii 0.9-1" ] || fail "quorvel 0.9-1 is '$(dpkg_state)' after the package check"
  [ -z "$(dpkg --verify quorvel)" ] || { dpkg --verify quorvel; fail "the files of quorvel 0.9-1 changed"; }
  [ "$(dpkg-query -L quorvel | while read -r f; do [ -d "$f" ] || echo "$f"; done | LC_ALL=C sort)" = \
    "$(printf '%s\n' "${old_files[@]}" | LC_ALL=C sort)" ] || fail "quorvel 0.9-1 holds other files now"
  [ "$(/usr/bin/quorvel)" = "$old_says" ] || fail "/usr/bin/quorvel is not 0.9's now"
  echo "quorvel 0.9-1 is still installed, with its files, after the package check"
  exit 0
fi

echo "== the package check, with quorvel 0.9-1 installed before it (in a throwaway copy of this system)"
# A copy, and in it the copy the package check makes (an overlay file system
# over an overlay: where / is one already, as in a container, the kernel
# allows no third).
if ! throwaway_probe scripts/throwaway_root.sh --ro-bind "$PWD" scripts/throwaway_root.sh --probe; then
  why="no throwaway copy of this system, and of that copy, can be made here ($throwaway_why)"
  [ "${CI:-}" != true ] || fail "not run, as $why (CI=true)"
  echo "package check test: skipped, as $why"
  exit 0
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-package-test-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
# (As /tmp: the package check makes packages there as nobody too.)
chmod 755 "$scratch"
mkdir -m 1777 "$scratch/tmp"
tree="$scratch/quorvel-0.9"
mkdir -p "$tree/DEBIAN" "$tree/usr/bin" "$tree/usr/share/doc/quorvel" "$tree/usr/share/quorvel"
printf '#!/bin/sh\necho "%s"\n' "$old_says" >"$tree/usr/bin/quorvel"
chmod 755 "$tree/usr/bin/quorvel"
echo "quorvel 0.9-1: a package made by $0" >"$tree/usr/share/doc/quorvel/copyright"
echo "a file that only quorvel 0.9-1 has" >"$tree/usr/share/quorvel/0.9"
cat >"$tree/DEBIAN/control" <<'EOF'
Package: quorvel
Version: 0.9-1
Architecture: all
Maintainer: The quorvel developers <quorvel@example.org>
Description: an older quorvel, installed before the package check
EOF
(cd "$tree" && find usr -type f -exec md5sum {} + | LC_ALL=C sort -k 2 >DEBIAN/md5sums)
dpkg-deb --root-owner-group --build "$tree" "$scratch/quorvel_0.9-1_all.deb" >/dev/null

before="$(dpkg_state)"
scripts/throwaway_root.sh --bind "$PWD" --bind "$scratch" scripts/package_check_test.sh --in-copy "$scratch" ||
  fail "failed (above)"
[ "$(dpkg_state)" = "$before" ] || fail "quorvel here was '$before' before the test, and is '$(dpkg_state)' after it"
echo "package check test: passed; quorvel here is as it was: ${before:-not installed}"
