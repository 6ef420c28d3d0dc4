#!/usr/bin/env bash
# Makes the packages, each in a tree of its own that builds only what it
# ships: the Debian package (CPack, its Installed-Size then counted again as
# dpkg-gencontrol counts it) in build-package/, the Windows zip (zip) in
# build-package-windows/.
#
#   scripts/package.sh          make both, and print where they are and their sizes
#   scripts/package.sh --check  make both, then check them, as CI does:
#     - the man page renders without a warning (groff and mandoc);
#     - lintian -I --pedantic shows no tag for the .deb (but the one that
#       only an upload to Debian could answer), and its Installed-Size is the
#       one dpkg-gencontrol computes for its files;
#     - the .deb, installed with dpkg in a throwaway copy of this system
#       (scripts/throwaway_root.sh), over whatever quorvel the system has:
#       each file the man page names is in it, the sample ranking among them;
#       /usr/bin/quorvel runs a session on a copy of the sample in an empty
#       folder; `man quorvel` finds its page; dpkg -r removes every file of
#       it but its conffiles, and dpkg -P the rest. The system's own quorvel,
#       or its absence, is checked to be as it was;
#     - the zip holds quorvel.exe, in.txt (the sample), README.txt and
#       LICENSE.txt, each text file its source with CR LF line ends (that
#       README.txt names every command is the documents test's to check);
#       quorvel.exe, started under wine in the unzipped
#       folder as a double-click starts it, shows the sample ranking (where
#       the release has no wine, skipped, as scripts/install-deps.sh says in
#       one line; under CI=true that fails the check);
#     - both made again from the same sources, and the same, byte for byte:
#       on another kind of file system (as root, one mounted for it: a tmpfs,
#       or ext4 where this tree is on a tmpfs), in another folder, as another
#       user where this is root (nobody), under another umask, time zone,
#       locale, HOME and PATH, and as reprotest varies a build besides (one
#       line says what was used);
#     - `cmake --install` after a build of the program alone installs it,
#       its man page and the sample.
#   The throwaway copy needs root, and mounts (a mount namespace, an overlay
#   file system); where it cannot be made the installed package is not
#   checked, with one line saying so, but under CI=true that fails the check.
#   Nothing is installed on the system itself, and nothing removed from it.
#
#   scripts/package.sh --same-bytes
#     make both, then make them again and compare them, as --check does, and
#     nothing else (scripts/package_check_test.sh runs it on slipped copies)
#
#   scripts/package.sh --installed DEB FOLDER
#     the checks of the installed package alone, on DEB, with FOLDER for
#     scratch: run by --check, in the throwaway copy; elsewhere it refuses
#     (in_throwaway_root, scripts/throwaway_probe.sh)
#
#   scripts/package.sh --again SCRATCH FOLDER [KIND]
#     the making again, run by --check and --same-bytes: in FOLDER, from
#     SCRATCH/sources.tar, into SCRATCH/again-made; with KIND (as root, in a
#     mount and UTS namespace of its own) on a file system of another kind
#     than KIND mounted on FOLDER, and under another host name
#
# Environment: PACKAGE_BUILD (default build-package), PACKAGE_WINDOWS_BUILD
# (default build-package-windows), JOBS (default 2), CI
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "package: $*"
  exit 1
}

# shellcheck source=scripts/throwaway_probe.sh
. scripts/throwaway_probe.sh

if [ "${1:-}" = "--installed" ]; then
  [ $# -eq 3 ] || fail "--installed takes a .deb and a scratch folder"
  # dpkg below changes what is installed: only ever in a throwaway copy.
  in_throwaway_root || fail "--installed runs only in a throwaway root (scripts/throwaway_root.sh)"
  deb="$2"
  scratch="$3"
  # As a user installs it, over the quorvel there may be.
  dpkg -i "$deb" >/dev/null
  [ "$(dpkg_state)" = "ii $(dpkg-deb -f "$deb" Version)" ] || fail "dpkg -i left quorvel as '$(dpkg_state)'"
  # Each file of /usr/share/doc/quorvel that the man page names is there.
  mapfile -t named < <(grep -o '/usr/share/doc/quorvel/[A-Za-z0-9_./-]*[A-Za-z0-9_]' docs/quorvel.1 | sort -u)
  [ ${#named[@]} -gt 0 ] || fail "the man page names no file of /usr/share/doc/quorvel"
  for f in "${named[@]}"; do
    [ -f "$f" ] || fail "the man page names $f, which the package does not hold"
  done
  example=/usr/share/doc/quorvel/examples/in.txt
  cmp -s "$example" data/in.txt || fail "$example is not the sample ranking"
  # As the man page says to start: the sample copied into an empty folder.
  mkdir "$scratch/ranking"
  cp "$example" "$scratch/ranking/"
  (cd "$scratch/ranking" && printf 'autosort\nsave\ny\nexit\n' | /usr/bin/quorvel >"$scratch/out")
  want=$'Loading...\nData Loaded.\nCommand>Command>Saving...\nSave to default file (y/n)? Save complete.\nCommand>'
  [ "$(cat "$scratch/out")" = "$want" ] || { cat "$scratch/out"; fail "/usr/bin/quorvel said the above"; }
  [ "$(head -1 "$scratch/ranking/in.txt")" = "Abraham Lincoln 3 1 1 1 " ] || fail "in.txt was not saved"
  [ -f "$scratch/ranking/President Rankings.txt" ] || fail "no table file"
  # (Among any others: `make install` puts one under /usr/local.)
  man -aw quorvel 2>/dev/null | grep -qxF /usr/share/man/man1/quorvel.1.gz || fail "man quorvel finds no page"
  echo "/usr/bin/quorvel ran a session on the copied $example and saved; man quorvel finds its page"
  # Removed, every file goes but the conffiles; purged, those too, and dpkg
  # knows quorvel no more.
  mapfile -t files < <(dpkg-query -L quorvel)
  mapfile -t conffiles < <(dpkg-query -W -f='${Conffiles}\n' quorvel | awk 'NF { print $1 }')
  dpkg -r quorvel >/dev/null
  for f in "${files[@]}"; do
    if [ -f "$f" ] || [ -L "$f" ]; then
      printf '%s\n' "${conffiles[@]}" | grep -qxF -- "$f" || fail "dpkg -r left $f"
    fi
  done
  dpkg -P quorvel >/dev/null 2>&1 || fail "dpkg -P quorvel failed"
  for f in "${conffiles[@]}"; do
    [ ! -e "$f" ] || fail "dpkg -P left $f"
  done
  [ -z "$(dpkg_state)" ] || fail "dpkg -P left quorvel as '$(dpkg_state)'"
  echo "dpkg -r removed its ${#files[@]} files and folders, and dpkg -P the rest"
  exit 0
fi

# The making again: unlike the first in all that reprotest varies but the
# clock and the order of a folder's entries (docs/DECISIONS.md says why).
if [ "${1:-}" = "--again" ]; then
  [ $# -eq 4 ] || [ $# -eq 5 ] || fail "--again takes a scratch folder, a folder and a kind of file system"
  scratch="$2"
  dir="$3"
  first="$4"
  umask 022
  host=""
  if [ "${5:-}" = --mount ]; then
    # Mounted in this namespace alone: a tmpfs, or ext4 (in an image file)
    # where the first making was on a tmpfs.
    if [ "$first" = tmpfs ]; then
      truncate -s 1G "$scratch/again.ext4"
      mkfs.ext4 -q -F "$scratch/again.ext4"
      mount -o loop "$scratch/again.ext4" "$dir" || fail "no ext4 image could be mounted here, to make the packages again on"
    else
      mount -t tmpfs -o mode=0755 quorvel-again "$dir" || fail "no tmpfs could be mounted here, to make the packages again on"
    fi
    hostname quorvel-again
    host=", host name quorvel-again"
  fi
  kind="$(fs_kind "$dir")"
  if [ "$kind" = "$first" ]; then
    if [ "${5:-}" = --mount ] || [ "${CI:-}" = true ]; then
      fail "the packages would be made again on $kind, as the first time"
    fi
    kind="$kind as well (no other kind is at hand here)"
  fi
  mkdir "$dir/src" "$dir/tmp"
  (umask 077 && tar -x --no-same-owner --no-same-permissions -C "$dir/src" -f "$scratch/sources.tar")
  as_other=()
  who="as $(id -un) (the first time too: not root)"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$dir"
    as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    who="as nobody"
  fi
  # A UTF-8 locale other than the first making's (Estonian, as reprotest's,
  # whose letters are not in ASCII's order), set the other way round: by
  # LC_ALL where the first has LC_ALL unset, by LANG (and LC_ALL unset) where
  # it has LC_ALL set, to C say.
  locale_of_first="$(locale 2>/dev/null | sed -n 's/^LC_COLLATE="\{0,1\}\([^".@]*\).*/\1/p')"
  loc=et_EE.UTF-8
  [ "$locale_of_first" != et_EE ] || loc=fr_CH.UTF-8
  [ "$(LC_ALL="$loc" locale charmap 2>/dev/null)" = UTF-8 ] || fail "no locale $loc here (locales-all)"
  vary=(-u LANGUAGE)
  for var in $(compgen -e); do
    case "$var" in LC_*) vary+=(-u "$var") ;; esac
  done
  if [ -n "${LC_ALL:-}" ]; then
    vary+=(LANG="$loc")
    said="LANG=$loc with LC_ALL unset (the first time LC_ALL=$LC_ALL)"
  else
    vary+=(LC_ALL="$loc" LANG="$loc")
    said="LC_ALL=$loc (the first time unset, with LANG=${LANG:-unset})"
  fi
  vary+=(LANGUAGE="${loc%%_*}:fr" TZ=XYZ-14 HOME=/nonexistent/quorvel-again TMPDIR="$dir/tmp"
    PATH="$PATH:/nonexistent/quorvel-again" REPROTEST_CAPTURE_ENVIRONMENT=i_capture_the_environment
    PACKAGE_BUILD=build-package PACKAGE_WINDOWS_BUILD=build-package-windows)
  # One CPU, the first of those allowed; the kernel's release as 2.6, and no
  # address space randomization (setarch).
  wrap=()
  cpus="$(nproc)"
  cpu="one CPU, as the first time"
  if [ "$cpus" -gt 1 ]; then
    wrap+=(taskset -c "$(sed -n 's/^Cpus_allowed_list:[[:space:]]*\([0-9]*\).*/\1/p' /proc/self/status)")
    cpu="one CPU (the first time $cpus)"
  fi
  kernel="the kernel as it is (setarch cannot change it here)"
  if setarch "$(uname -m)" --uname-2.6 -R true 2>/dev/null; then
    wrap+=(setarch "$(uname -m)" --uname-2.6 -R)
    kernel="uname -r $(setarch "$(uname -m)" --uname-2.6 uname -r), no address space randomization"
  fi
  (cd "$dir/src" && umask 077 && "${as_other[@]}" "${wrap[@]}" env "${vary[@]}" scripts/package.sh) \
    >"$scratch/again.log" 2>&1 || { cat "$scratch/again.log"; fail "making the packages again failed"; }
  mkdir "$scratch/again-made"
  cp "$dir"/src/build-package/quorvel_*.deb "$dir"/src/build-package-windows/quorvel-*.zip "$scratch/again-made/"
  echo "made again on $kind (the first time on $first), in $dir/src, $who, under umask 077, TZ=XYZ-14," \
    "$said, LANGUAGE=${loc%%_*}:fr, HOME and TMPDIR elsewhere, PATH longer, one more variable, $cpu, $kernel$host"
  exit 0
fi

mode=build
case "${1:-}" in
  --check) mode=check ;;
  --same-bytes) mode=same-bytes ;;
  "") ;;
  *) fail "unknown option $1 (scripts/package.sh tells in its first lines what it takes)" ;;
esac
build="${PACKAGE_BUILD:-build-package}"
windows="${PACKAGE_WINDOWS_BUILD:-build-package-windows}"
jobs="${JOBS:-2}"
scripts/install-deps.sh dpkg-dev lintian groff mandoc g++-mingw-w64-x86-64-posix zip unzip locales-all e2fsprogs

# The same sources give the same packages, byte for byte, wherever they are
# built. Every time stamp in them is the last commit's (the changelog's
# where there is no git), and the build's folders are named in nothing that
# is built: each compile maps them to fixed names (assertions name their
# source file, and the debug information, stripped later, its folder).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null)" ||
    SOURCE_DATE_EPOCH="$(dpkg-parsechangelog -l packaging/debian/changelog -STimestamp)"
fi
export SOURCE_DATE_EPOCH
# The modes of the files made here go into the .deb, and zip members keep
# their times in local time: both fixed, as dpkg-buildpackage fixes the umask.
umask 022
export TZ=UTC0
prefix_maps() { echo "-ffile-prefix-map=$PWD=. -ffile-prefix-map=$(realpath -m "$1")=build"; }

# Built as Debian builds its packages: with the flags dpkg-buildflags gives
# (hardening all on, BIND_NOW too), and CMake's build type None, which adds
# none of its own, as debhelper does. libedit is linked as a Debian package
# links its libraries: dynamically, so that a fix to it reaches the program too.
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS="${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}"
  build_type=None
  cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  ldflags="$(dpkg-buildflags --get LDFLAGS)"
else
  build_type=Release cxxflags="" ldflags=""
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_CXX_FLAGS="$cxxflags $(prefix_maps "$build")" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DQUORVEL_TESTS=OFF -DQUORVEL_STATIC_LIBEDIT=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target quorvel
rm -f "$build"/quorvel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/quorvel_*.deb)"
# Installed-Size as dpkg-gencontrol counts it: CPack 3.25 adds up the sizes
# that the file system gives each folder (4 KiB on ext4, less on a tmpfs),
# so the same files gave another .deb on another file system. The .deb is
# unpacked, its control file given the count, and packed again by dpkg-deb:
# the same files, modes, owners and times, gzip as before.
installed_size() {
  # Each regular file or symlink its size in KiB, rounded up, once however
  # many hard links it has; anything else (folders, the top one too) 1 KiB.
  find "$1" -path "$1/DEBIAN" -prune -o -printf '%y %D:%i %s\n' |
    awk '$1 == "f" || $1 == "l" { if (!seen[$2]++) kib += int(($3 + 1023) / 1024); next } { kib++ } END { print kib }'
}
stage="$build/deb-root"
rm -rf "$stage"
dpkg-deb -R "$deb" "$stage"
sed -i "s/^Installed-Size: .*/Installed-Size: $(installed_size "$stage")/" "$stage/DEBIAN/control"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zgzip -b "$stage" "$deb" >/dev/null

# The program alone, without the tests (scripts/windows_test.sh has its own
# tree for those). The toolchain file is used only by a tree's first
# configuring, so cmake would warn of it, unused, in a tree made before.
cmake --no-warn-unused-cli -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="$(prefix_maps "$windows")" -DQUORVEL_TESTS=OFF >/dev/null
cmake --build "$windows" -j "$jobs" --target quorvel
# The zip is made by zip from a stripped install, not by CPack, whose zip
# names the builder's user and group in each member. One folder; its files
# in name order, each with the last commit's time, and nothing but their
# names, modes and times (-X).
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows/CMakeCache.txt")"
[ -n "$version" ] || { echo "package: no project version in $windows/CMakeCache.txt" >&2; exit 1; }
top="quorvel-$version-windows-x86_64"
zip="$windows/$top.zip"
rm -rf "$windows/zip" "$zip"
cmake --install "$windows" --prefix "$windows/zip/$top" --strip >/dev/null
find "$windows/zip" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$windows/zip" && find "$top" -type f | LC_ALL=C sort | zip -X -D -q -9 -@ ../"$top.zip")

for f in "$deb" "$zip"; do
  printf '%s: %s bytes\n' "$f" "$(wc -c <"$f" | tr -d ' ')"
done
[ "$mode" != build ] || exit 0

# shellcheck source=scripts/wine.sh
. scripts/wine.sh
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-package-XXXXXX")"
elsewhere=""
cleanup() {
  wine_stop
  rm -rf "$scratch" ${elsewhere:+"$elsewhere"}
}
trap cleanup EXIT

# What differs between a package and the same made again: their listings,
# then their files.
differences() {
  local a="$1" b="$2" x="$scratch/differ/first" y="$scratch/differ/again"
  rm -rf "$scratch/differ"
  mkdir -p "$x" "$y"
  case "$a" in
    *.deb)
      diff <(dpkg-deb -I "$a") <(dpkg-deb -I "$b")
      diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$b")
      dpkg-deb -R "$a" "$x/deb"
      dpkg-deb -R "$b" "$y/deb"
      ;;
    *)
      diff <(zipinfo "$a" | tail -n +2) <(zipinfo "$b" | tail -n +2)
      unzip -q "$a" -d "$x"
      unzip -q "$b" -d "$y"
      ;;
  esac
  diff -r "$x" "$y"
}

# The same sources again, made from scratch elsewhere and otherwise
# (scripts/package.sh --again): the same bytes. The sources are the files git
# knows of, as they are now.
same_bytes() {
  local kind
  echo "== made again elsewhere: the same bytes"
  # (A file removed but not yet committed is passed over, with tar's warning.)
  git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf "$scratch/sources.tar"
  kind="$(fs_kind "$build")"
  if [ "$(id -u)" -eq 0 ] && unshare --mount --uts true 2>/dev/null; then
    # (nobody makes them in $scratch/again.)
    chmod 755 "$scratch"
    mkdir "$scratch/again"
    unshare --mount --uts --propagation private -- scripts/package.sh --again "$scratch" "$scratch/again" "$kind" \
      --mount || fail "the packages could not be made again"
  else
    # A folder on a file system of another kind, where there is one at hand.
    for base in "${TMPDIR:-/tmp}" /dev/shm /var/tmp /tmp; do
      if [ -d "$base" ] && [ -w "$base" ] && [ "$(fs_kind "$base")" != "$kind" ]; then
        elsewhere="$(mktemp -d "$base/quorvel-again-XXXXXX")"
        break
      fi
    done
    [ -n "$elsewhere" ] || { elsewhere="$scratch/again" && mkdir "$elsewhere"; }
    scripts/package.sh --again "$scratch" "$elsewhere" "$kind" || fail "the packages could not be made again"
  fi
  cmp -s "$deb" "$scratch/again-made/${deb##*/}" ||
    { { differences "$deb" "$scratch/again-made/${deb##*/}" || true; } | head -n 60; fail "the .deb made again differs"; }
  cmp -s "$zip" "$scratch/again-made/${zip##*/}" ||
    { { differences "$zip" "$scratch/again-made/${zip##*/}" || true; } | head -n 60; fail "the zip made again differs"; }
  echo "${deb##*/} and ${zip##*/}: the same bytes"
}

if [ "$mode" = same-bytes ]; then
  same_bytes
  exit 0
fi

echo "== the man page renders without a warning"
warnings="$(groff -man -ww -z docs/quorvel.1 2>&1; mandoc -T lint docs/quorvel.1 2>&1)" || true
[ -z "$warnings" ] || { echo "$warnings"; fail "the man page has warnings"; }
echo "groff and mandoc: none"

# Every tag, down to the pedantic ones; initial-upload-closes-no-bugs
# alone is left out: it asks the first upload to Debian to close the bug that
# announced the package, and this package is not uploaded to Debian.
echo "== lintian -I --pedantic"
lintian -I --pedantic --tag-display-limit 0 --suppress-tags initial-upload-closes-no-bugs \
  --fail-on error,warning,info,pedantic "$deb" || fail "lintian has tags for the .deb"
echo "no tag"

# Counted by dpkg-gencontrol itself, over the files of the .deb unpacked (as
# debhelper has them when it runs dpkg-gencontrol, but for DEBIAN/, which
# holds nothing that is installed), with a control file that names no more
# than dpkg-gencontrol needs.
echo "== Installed-Size, as dpkg-gencontrol counts it"
mkdir -p "$scratch/gencontrol/debian"
dpkg-deb -x "$deb" "$scratch/gencontrol/tree"
printf 'Source: quorvel\nMaintainer: %s\n\nPackage: quorvel\nArchitecture: any\nDescription: %s\n .\n' \
  "$(dpkg-deb -f "$deb" Maintainer)" quorvel >"$scratch/gencontrol/debian/control"
cp packaging/debian/changelog "$scratch/gencontrol/debian/changelog"
counted="$(cd "$scratch/gencontrol" && dpkg-gencontrol -O -Ptree | sed -n 's/^Installed-Size: //p')"
[ -n "$counted" ] || fail "dpkg-gencontrol gave no Installed-Size"
[ "$(dpkg-deb -f "$deb" Installed-Size)" = "$counted" ] ||
  fail "Installed-Size is $(dpkg-deb -f "$deb" Installed-Size); dpkg-gencontrol counts $counted"
echo "$counted KiB, as the .deb says"

# Installed in a throwaway copy of this system, which is gone afterwards:
# the system keeps the quorvel it has, or its having none.
echo "== the Debian package, installed in a throwaway copy of this system"
if throwaway_probe scripts/throwaway_root.sh --probe; then
  before="$(dpkg_state)"
  mkdir "$scratch/installed"
  scripts/throwaway_root.sh --ro-bind "$PWD" --bind "$scratch/installed" \
    scripts/package.sh --installed "$deb" "$scratch/installed" || fail "the installed package failed its checks"
  [ "$(dpkg_state)" = "$before" ] || fail "quorvel here was '$before' before the check, and is '$(dpkg_state)' after it"
  echo "quorvel here is as it was: ${before:-not installed}"
else
  why="no throwaway copy of this system can be made here ($throwaway_why)"
  [ "${CI:-}" != true ] || fail "the installed package is not checked, as $why (CI=true)"
  echo "skipped, as $why, and installing on the system itself would change it"
fi

echo "== the Windows zip"
listing="$(unzip -Z1 "$zip" | LC_ALL=C sort)"
echo "$listing"
[ "$listing" = "$(for name in LICENSE.txt README.txt in.txt quorvel.exe; do echo "$top/$name"; done)" ] ||
  fail "the zip should hold $top/ with quorvel.exe, in.txt, README.txt and LICENSE.txt, and nothing else"
unzip -q "$zip" -d "$scratch/unzipped"
folder="$scratch/unzipped/$top"
# Each text file is its source with CR LF line ends, every line ended.
crlf() { sed "s/@PROJECT_VERSION@/$version/g; s/\$/\r/" "$1"; }
crlf data/in.txt | cmp -s - "$folder/in.txt" || fail "in.txt is not the sample ranking with CR LF line ends"
crlf packaging/windows/README.txt | cmp -s - "$folder/README.txt" ||
  fail "README.txt is not packaging/windows/README.txt with CR LF line ends"
crlf LICENSE | cmp -s - "$folder/LICENSE.txt" || fail "LICENSE.txt is not LICENSE with CR LF line ends"
echo "in.txt, README.txt and LICENSE.txt: their sources, with CR LF line ends"
# (That README.txt names each command word of both prompts is the documents
# test's to check, Documents.QuoteTheProgramExactly, against the program's
# own lists: README.txt is packaging/windows/README.txt, as just checked.)

# A double-click starts the program in its own folder, with a console.
# Where the release has no wine, scripts/install-deps.sh says so in one line,
# and this is skipped (under CI=true it fails).
echo "== quorvel.exe under wine, started in the unzipped folder"
status=0
scripts/install-deps.sh wine wine64 || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
if [ "$status" -eq 0 ]; then
  wine_start "$PWD/$windows/wine"
  (cd "$folder" && printf 'show\nexit\n' | wine quorvel.exe >"$scratch/exe-out" 2>"$scratch/exe-err") ||
    { cat "$scratch/exe-err"; fail "quorvel.exe failed"; }
  {
    printf 'Loading...\r\nData Loaded.\r\nCommand>'
    sed 's/$/\r/' tests/golden/sample_table.txt
    printf 'Command>'
  } >"$scratch/exe-want"
  cmp -s "$scratch/exe-want" "$scratch/exe-out" ||
    { diff <(cat -A "$scratch/exe-want") <(cat -A "$scratch/exe-out") || true; fail "quorvel.exe did not show the sample"; }
  echo "quorvel.exe showed the sample ranking, with CR LF line ends"
fi

same_bytes

# As after `make run`: a new tree, the program built alone, then installed.
echo "== cmake --install after building the program alone"
cmake -S . -B "$scratch/build" -DQUORVEL_TESTS=OFF >/dev/null
cmake --build "$scratch/build" -j "$jobs" --target quorvel >/dev/null
cmake --install "$scratch/build" --prefix "$scratch/prefix" >/dev/null
[ -x "$scratch/prefix/bin/quorvel" ] || fail "cmake --install gave no bin/quorvel"
gzip -dc "$scratch/prefix/share/man/man1/quorvel.1.gz" | cmp -s - docs/quorvel.1 ||
  fail "cmake --install gave no man page, or another"
cmp -s "$scratch/prefix/share/doc/quorvel/examples/in.txt" data/in.txt || fail "cmake --install gave no sample ranking"
echo "bin/quorvel, share/man/man1/quorvel.1.gz and share/doc/quorvel/examples/in.txt installed"
echo "package: both packages are good"
