#!/usr/bin/env bash
# The package check keeps what it promises, and fails where it should:
#  - it leaves alone the quorvel a system has: with another version installed
#    before it (0.9-1, a package of three files made here with dpkg-deb),
#    `scripts/package.sh --check` passes, checking the installed package for
#    real, and after it that version is still installed, its files as they
#    were (dpkg --verify) and its program the one that runs;
#  - its checks of the installed package run only in a throwaway copy:
#    `scripts/package.sh --installed` refuses, with its one line and a
#    failing status, and leaves 0.9-1 installed, without
#    QUORVEL_THROWAWAY_ROOT, and with it in an overlay over / that is not a
#    throwaway copy's (as a container's / may be);
#  - a slip in the packages' reproducibility fails it: each slip of a table
#    (a byte that depends on the file system, the folder, the locale or, as
#    root, the user), made in a copy of this tree, on a tmpfs and on ext4 in
#    turn, makes `scripts/package.sh --same-bytes` fail, naming the package
#    that differs.
#
# All that installs runs in a throwaway copy of this system
# (scripts/throwaway_root.sh), so that 0.9 is never installed on the system
# itself, nor is a guard's slip ever a harm to it: the package check and the
# refusals run in that copy (which the package check then copies again). The
# system's own quorvel, or its absence, is checked to be as it was. The
# packages are built in build-package/ and build-package-windows/, as by the
# package check itself.
#
# Needs root and mounts; where the throwaway copy cannot be made the test
# says so in one line and skips that part, but under CI=true it fails. The
# slips are made on a tmpfs and ext4 mounted for them where this is root, in
# the scratch folder elsewhere.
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
refusal="package: --installed runs only in a throwaway root (scripts/throwaway_root.sh)"
# The name of the overlay that is not a throwaway copy's.
other_root=quorvel-other-root

# The slips, five lines each and a blank one: what the slip is; the file; a
# line of it, as it is; that line slipped; the package that must then differ.
# A slip marked "(as root)" is made only where this is root, the one user
# whose second making is by another user (nobody).
slips() {
  cat <<'EOF'
Installed-Size from du, which counts what the file system gives a folder
scripts/package.sh
sed -i "s/^Installed-Size: .*/Installed-Size: $(installed_size "$stage")/" "$stage/DEBIAN/control"
sed -i "s/^Installed-Size: .*/Installed-Size: $(du -sk "$stage" | cut -f 1)/" "$stage/DEBIAN/control"
.deb

the build folder written into a packaged file
cmake/install.cmake
  # The sample ranking, to copy into an empty folder and start from.
  install(CODE "file(WRITE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/built-in\" \"${PROJECT_BINARY_DIR}\\n\")")
.deb

a packaged file whose bytes come from locale
cmake/install.cmake
  # The sample ranking, to copy into an empty folder and start from.
  install(CODE "execute_process(COMMAND locale OUTPUT_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/locale\")")
.deb

the builder's user written into a packaged file (as root)
cmake/install.cmake
  # The sample ranking, to copy into an empty folder and start from.
  install(CODE "execute_process(COMMAND id -un OUTPUT_FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/builder\")")
.deb

the zip's members in the locale's order
scripts/package.sh
(cd "$windows/zip" && find "$top" -type f | LC_ALL=C sort | zip -X -D -q -9 -@ ../"$top.zip")
(cd "$windows/zip" && find "$top" -type f | sort | zip -X -D -q -9 -@ ../"$top.zip")
zip
EOF
}

if [ "${1:-}" = --in-copy ]; then
  in_throwaway_root || fail "--in-copy runs only in a throwaway root"
  scratch="$2"
  dpkg -i "$scratch/quorvel_0.9-1_all.deb" >/dev/null
  [ "$(dpkg_state)" = "ii 0.9-1" ] || fail "quorvel 0.9-1 did not install: '$(dpkg_state)'"
  # The package check may not skip the installed package here: its line
  # that says it removed it is looked for below (CI is the caller's, so that
  # what the release lacks is skipped here as outside, or fails alike). Its
  # scratch folders are on this copy's /tmp, a tmpfs: the check passes
  # wherever TMPDIR points (the outer check had the caller's).
  status=0
  TMPDIR=/tmp JOBS="${JOBS:-2}" scripts/package.sh --check 2>&1 | tee "$scratch/log" || status=$?
  [ "$status" -eq 0 ] || fail "the package check failed, with quorvel 0.9-1 installed"
  grep -qx 'dpkg -r removed its [0-9]* files and folders, and dpkg -P the rest' "$scratch/log" ||
    fail "the package check did not check the installed package"
  [ "$(dpkg_state)" = "ii 0.9-1" ] || fail "quorvel 0.9-1 is '$(dpkg_state)' after the package check"

  # Where its guard must refuse, with the .deb just made: a guard that let
  # it run would put 1.0 in the place of 0.9-1, in this copy alone.
  echo "== scripts/package.sh --installed, where it must refuse (in the throwaway copy)"
  deb=(build-package/quorvel_*.deb)
  mkdir "$scratch/refused" "$scratch/refused-elsewhere"
  env -u QUORVEL_THROWAWAY_ROOT scripts/package_check_test.sh --refused "${deb[0]}" "$scratch/refused"
  echo "without QUORVEL_THROWAWAY_ROOT: refused, and quorvel is 0.9-1 still"
  unshare --mount --propagation private -- scripts/package_check_test.sh --other-root "$scratch" \
    scripts/package_check_test.sh --refused "${deb[0]}" "$scratch/refused-elsewhere"
  echo "in an overlay over / that is not a throwaway copy's ($other_root), with QUORVEL_THROWAWAY_ROOT=1:" \
    "refused, and quorvel is 0.9-1 still"

  [ "$(dpkg_state)" = "ii 0.9-1" ] || fail "quorvel 0.9-1 is '$(dpkg_state)' after the refusals"
  [ -z "$(dpkg --verify quorvel)" ] || { dpkg --verify quorvel; fail "the files of quorvel 0.9-1 changed"; }
  [ "$(dpkg-query -L quorvel | while read -r f; do [ -d "$f" ] || echo "$f"; done | LC_ALL=C sort)" = \
    "$(printf '%s\n' "${old_files[@]}" | LC_ALL=C sort)" ] || fail "quorvel 0.9-1 holds other files now"
  [ "$(/usr/bin/quorvel)" = "$old_says" ] || fail "/usr/bin/quorvel is not 0.9's now"
  echo "quorvel 0.9-1 is still installed, with its files, after the package check and the refusals"
  exit 0
fi

# --refused DEB FOLDER: `scripts/package.sh --installed DEB FOLDER` refuses
# here, with its line and a failing status, and quorvel is as it was. Only in
# an overlay over / (a throwaway copy, or the other one below), so that even
# a guard that lets it through harms no system.
if [ "${1:-}" = --refused ]; then
  case "$(root_mount)" in
    "overlay quorvel-root" | "overlay $other_root") ;;
    *) fail "--refused runs only in an overlay over / (scripts/package_check_test.sh makes it)" ;;
  esac
  before="$(dpkg_state)"
  status=0
  said="$(scripts/package.sh --installed "$2" "$3" 2>&1)" || status=$?
  [ "$status" -ne 0 ] || { echo "$said"; fail "scripts/package.sh --installed ran, where it must refuse"; }
  [ "$said" = "$refusal" ] || { echo "$said"; fail "scripts/package.sh --installed said the above, not its refusal"; }
  [ "$(dpkg_state)" = "$before" ] || fail "quorvel was '$before', and is '$(dpkg_state)' after the refusal"
  exit 0
fi

# --other-root SCRATCH COMMAND...: COMMAND, with QUORVEL_THROWAWAY_ROOT=1, in
# an overlay over / named otherwise than a throwaway copy's, its changes on a
# tmpfs in SCRATCH/other; this tree and SCRATCH bound into it. In a mount
# namespace of its own (unshare --mount), as root.
if [ "${1:-}" = --other-root ]; then
  scratch="$2"
  shift 2
  base="$scratch/other"
  root="$base/root"
  mkdir "$base"
  mount -t tmpfs -o mode=0755 "$other_root" "$base"
  mkdir "$base/upper" "$base/work" "$root"
  mount -t overlay -o "lowerdir=/,upperdir=$base/upper,workdir=$base/work" "$other_root" "$root"
  # (/tmp first, as SCRATCH may be in it.)
  mount -t tmpfs -o mode=1777 "$other_root-tmp" "$root/tmp"
  for dir in /dev /proc /sys; do
    mount --rbind "$dir" "$root$dir"
  done
  for dir in "$PWD" "$scratch"; do
    mkdir -p "$root$dir"
    mount --bind "$dir" "$root$dir"
  done
  # shellcheck disable=SC2016  # expanded by the sh in the overlay, on purpose
  exec chroot "$root" /usr/bin/env QUORVEL_THROWAWAY_ROOT=1 /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$PWD" "$@"
fi

# --slips SCRATCH [--mount]: each slip of the table, in a copy of this tree
# made in SCRATCH, makes `scripts/package.sh --same-bytes` fail, naming the
# package that differs. With --mount (as root, in a mount namespace of its
# own), the copies are on a tmpfs and on ext4 in turn, mounted for them.
if [ "${1:-}" = --slips ]; then
  scratch="$2"
  places=("$scratch")
  if [ "${3:-}" = --mount ]; then
    mkdir "$scratch/on-tmpfs" "$scratch/on-ext4"
    mount -t tmpfs -o mode=0700 quorvel-slips "$scratch/on-tmpfs"
    truncate -s 1G "$scratch/slips.ext4"
    mkfs.ext4 -q -F "$scratch/slips.ext4"
    mount -o loop "$scratch/slips.ext4" "$scratch/on-ext4"
    places=("$scratch/on-tmpfs" "$scratch/on-ext4")
  fi
  # Every time in the packages is the last commit's, as here.
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
  export SOURCE_DATE_EPOCH
  git ls-files -z --cached --others --exclude-standard | tar --null -T - --ignore-failed-read -cf "$scratch/sources.tar"
  n=0
  while IFS= read -r what && IFS= read -r file && IFS= read -r line && IFS= read -r slipped &&
    IFS= read -r differs; do
    IFS= read -r _ || true
    if [[ "$what" == *" (as root)" ]] && [ "$(id -u)" -ne 0 ]; then
      echo "$what: not made, as the packages are made again by this same user"
      continue
    fi
    place="${places[$((n % ${#places[@]}))]}"
    n=$((n + 1))
    copy="$place/slip-$n"
    mkdir "$copy"
    tar -x -C "$copy" -f "$scratch/sources.tar"
    LINE="$line" SLIPPED="$slipped" awk '$0 == ENVIRON["LINE"] { $0 = ENVIRON["SLIPPED"]; n++ } { print } END { exit n != 1 }' \
      "$copy/$file" >"$copy/$file.slipped" || fail "slip $n: $file has not the line it slips: $line"
    cat "$copy/$file.slipped" >"$copy/$file"
    rm "$copy/$file.slipped"
    (cd "$copy" && git init -q && git add -A)
    status=0
    (cd "$copy" && JOBS="${JOBS:-2}" scripts/package.sh --same-bytes) >"$copy.log" 2>&1 || status=$?
    if [ "$status" -eq 0 ] || [ "$(tail -n 1 "$copy.log")" != "package: the $differs made again differs" ]; then
      cat "$copy.log"
      fail "slip $n ($what) did not fail the check with \"the $differs made again differs\""
    fi
    echo "$what, in a copy on $(fs_kind "$copy"): the $differs made again differs"
    rm -rf "$copy"
  done < <(slips)
  [ "$n" -gt 0 ] || fail "no slip was made"
  exit 0
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-package-test-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

echo "== the package check, with quorvel 0.9-1 installed before it (in a throwaway copy of this system)"
# A copy, and in it the copy the package check makes (an overlay file system
# over an overlay: where / is one already, as in a container, the kernel
# allows no third).
if throwaway_probe scripts/throwaway_root.sh --ro-bind "$PWD" scripts/throwaway_root.sh --probe; then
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
  [ "$(dpkg_state)" = "$before" ] ||
    fail "quorvel here was '$before' before the test, and is '$(dpkg_state)' after it"
  echo "quorvel here is as it was: ${before:-not installed}"
else
  why="no throwaway copy of this system, and of that copy, can be made here ($throwaway_why)"
  [ "${CI:-}" != true ] || fail "not run, as $why (CI=true)"
  echo "skipped, as $why"
fi

echo "== a slip in the packages' reproducibility fails the check"
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  unshare --mount --propagation private -- scripts/package_check_test.sh --slips "$scratch" --mount
else
  scripts/package_check_test.sh --slips "$scratch"
fi
echo "package check test: passed"
