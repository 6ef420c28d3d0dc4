#!/usr/bin/env bash
# Makes the packages, each in a tree of its own that builds only what it
# ships: the Debian package (CPack) in build-package/, the Windows zip (zip)
# in build-package-windows/.
#
#   scripts/package.sh          make both, and print where they are and their sizes
#   scripts/package.sh --check  make both, then check them, as CI does:
#     - the man page renders without a warning (groff and mandoc);
#     - lintian -I --pedantic shows no tag for the .deb (but the one that
#       only an upload to Debian could answer);
#     - the .deb, installed with dpkg in a throwaway copy of this system
#       (scripts/throwaway_root.sh), over whatever quorvel the system has:
#       each file the man page names is in it, the sample ranking among them;
#       /usr/bin/quorvel runs a session on a copy of the sample in an empty
#       folder; `man quorvel` finds its page; dpkg -r removes every file of
#       it but its conffiles, and dpkg -P the rest. The system's own quorvel,
#       or its absence, is checked to be as it was;
#     - the zip holds quorvel.exe, in.txt (the sample), README.txt and
#       LICENSE.txt, the text files with CR LF line ends, and README.txt
#       names every command; quorvel.exe, started under wine in the unzipped
#       folder as a double-click starts it, shows the sample ranking;
#     - both made again from the same sources, in another folder, under
#       another umask and time zone, as another user where this is root
#       (nobody), are the same, byte for byte;
#     - `cmake --install` after a build of the program alone installs it,
#       its man page and the sample.
#   The throwaway copy needs root, and mounts (a mount namespace, an overlay
#   file system); where it cannot be made the installed package is not
#   checked, with one line saying so, but under CI=true that fails the check.
#   Nothing is installed on the system itself, and nothing removed from it.
#
#   scripts/package.sh --installed DEB FOLDER
#     the checks of the installed package alone, on DEB, with FOLDER for
#     scratch: run by --check, in the throwaway copy (elsewhere it refuses)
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
  [ "${QUORVEL_THROWAWAY_ROOT:-}" = 1 ] || fail "--installed runs only in a throwaway root (scripts/throwaway_root.sh)"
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

check=0
[ "${1:-}" = "--check" ] && check=1
build="${PACKAGE_BUILD:-build-package}"
windows="${PACKAGE_WINDOWS_BUILD:-build-package-windows}"
jobs="${JOBS:-2}"
scripts/install-deps.sh dpkg-dev lintian groff mandoc g++-mingw-w64-x86-64-posix zip unzip wine wine64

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
[ $check -eq 1 ] || exit 0

# shellcheck source=scripts/wine.sh
. scripts/wine.sh
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-package-XXXXXX")"
cleanup() {
  wine_stop
  rm -rf "$scratch"
}
trap cleanup EXIT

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
# README.txt names each command word of both prompts, as the program has them.
mapfile -t words < <(sed -n '/k\(Main\|Ordering\)Commands\[\] = {/,/nullptr}/p' src/shell.cpp src/ordering.cpp |
  grep -o '"[^"]*"' | tr -d '"' | LC_ALL=C sort -u)
[ ${#words[@]} -ge 10 ] || fail "found no command words in src/shell.cpp and src/ordering.cpp"
for word in "${words[@]}"; do
  grep -qwF -- "$word" "$folder/README.txt" || fail "README.txt does not name the command $word"
done
echo "README.txt names all ${#words[@]} command words"

# A double-click starts the program in its own folder, with a console.
echo "== quorvel.exe under wine, started in the unzipped folder"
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

# The same sources again, made from scratch in another folder, under another
# umask and time zone, and as another user where this is root (nobody): the
# same bytes. The sources are the files git knows of, as they are now.
echo "== made again elsewhere: the same bytes"
again="$scratch/again"
mkdir -p "$again/src"
# (A file removed but not yet committed is passed over, with tar's warning.)
git ls-files -z --cached --others --exclude-standard |
  tar --null -T - --ignore-failed-read -cf - |
  (umask 077 && tar -x --no-same-owner --no-same-permissions -C "$again/src" -f -)
as_other=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$scratch"
  chown -R nobody:nogroup "$again"
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
(cd "$again/src" && umask 077 && "${as_other[@]}" env HOME="$again" TZ=XYZ-14 PACKAGE_BUILD=build-package \
  PACKAGE_WINDOWS_BUILD=build-package-windows scripts/package.sh >"$again/log" 2>&1) ||
  { cat "$again/log"; fail "making the packages again failed"; }
cmp "$deb" "$again/src/build-package/${deb##*/}" || fail "the .deb made again differs"
cmp "$zip" "$again/src/build-package-windows/${zip##*/}" || fail "the zip made again differs"
echo "${deb##*/} and ${zip##*/}: the same bytes"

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
