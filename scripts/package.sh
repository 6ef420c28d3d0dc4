#!/usr/bin/env bash
# Makes the packages with CPack: the Debian package from build-package/ and
# the Windows zip from build-windows/.
#
#   scripts/package.sh          make both, and print where they are and their sizes
#   scripts/package.sh --check  make both, then check them, as CI does: the man
#                               page renders without a warning (groff and
#                               mandoc); lintian accepts the .deb without an
#                               error; it installs,
#                               the files the man page names are in it, the
#                               sample ranking among them; /usr/bin/quorvel
#                               runs a session on a copy of it in an empty
#                               folder and `man quorvel` finds its page; it is removed again; the zip
#                               holds quorvel.exe, README.md and LICENSE; and
#                               `cmake --install` after a build of the program
#                               alone installs it and its man page.
#                               Installing needs root (or sudo).
#
# Environment: PACKAGE_BUILD (default build-package), WINDOWS_BUILD (default build-windows),
# JOBS (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
[ "${1:-}" = "--check" ] && check=1
build="${PACKAGE_BUILD:-build-package}"
windows="${WINDOWS_BUILD:-build-windows}"
jobs="${JOBS:-2}"
scripts/install-deps.sh dpkg-dev lintian groff mandoc g++-mingw-w64-x86-64-posix

# A release build of its own, with libedit linked as a Debian package links
# its libraries: dynamically, so that a fix to it reaches the program too.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_STATIC_LIBEDIT=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target quorvel
rm -f "$build"/quorvel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/quorvel_*.deb)"

# The tree that scripts/windows_test.sh builds and tests, configured alike.
cmake --no-warn-unused-cli -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUORVEL_GTEST_SOURCE=/usr/src/googletest >/dev/null
cmake --build "$windows" -j "$jobs" --target quorvel
rm -f "$windows"/quorvel-*.zip
(cd "$windows" && cpack -G ZIP >/dev/null)
zip="$(ls "$windows"/quorvel-*.zip)"

for f in "$deb" "$zip"; do
  printf '%s: %s bytes\n' "$f" "$(wc -c <"$f" | tr -d ' ')"
done
[ $check -eq 1 ] || exit 0

echo "== the man page renders without a warning"
warnings="$(groff -man -ww -z docs/quorvel.1 2>&1; mandoc -T lint docs/quorvel.1 2>&1)" || true
[ -z "$warnings" ] || { echo "$warnings"; echo "package: the man page has warnings"; exit 1; }
echo "groff and mandoc: none"

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb"

echo "== the Debian package, installed"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" dpkg -i "$deb" >/dev/null
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-package-XXXXXX")"
cleanup() {
  rm -rf "$scratch"
  "${sudo[@]}" dpkg -r quorvel >/dev/null 2>&1 || true
}
trap cleanup EXIT
# Each file of /usr/share/doc/quorvel that the man page names is there.
mapfile -t named < <(grep -o '/usr/share/doc/quorvel/[A-Za-z0-9_./-]*[A-Za-z0-9_]' docs/quorvel.1 | sort -u)
[ ${#named[@]} -gt 0 ] || { echo "package: the man page names no file of /usr/share/doc/quorvel"; exit 1; }
for f in "${named[@]}"; do
  [ -f "$f" ] || { echo "package: the man page names $f, which the package does not hold"; exit 1; }
done
example=/usr/share/doc/quorvel/examples/in.txt
cmp -s "$example" data/in.txt || { echo "package: $example is not the sample ranking"; exit 1; }
# As the man page says to start: the sample copied into an empty folder.
mkdir "$scratch/ranking"
cp "$example" "$scratch/ranking/"
(cd "$scratch/ranking" && printf 'autosort\nsave\ny\nexit\n' | /usr/bin/quorvel >"$scratch/out")
want=$'Loading...\nData Loaded.\nCommand>Command>Saving...\nSave to default file (y/n)? Save complete.\nCommand>'
[ "$(cat "$scratch/out")" = "$want" ] || { echo "package: /usr/bin/quorvel said:"; cat "$scratch/out"; exit 1; }
[ "$(head -1 "$scratch/ranking/in.txt")" = "Abraham Lincoln 3 1 1 1 " ] || { echo "package: in.txt was not saved"; exit 1; }
[ -f "$scratch/ranking/President Rankings.txt" ] || { echo "package: no table file"; exit 1; }
man -w quorvel >/dev/null || { echo "package: man quorvel finds no page"; exit 1; }
echo "/usr/bin/quorvel ran a session on the copied $example and saved; man quorvel finds its page"

echo "== the Windows zip"
listing="$(cmake -E tar tf "$zip")"
echo "$listing"
for name in quorvel.exe README.md LICENSE; do
  grep -q "/$name\$" <<<"$listing" || { echo "package: $name is not in the zip"; exit 1; }
done

# As after `make run`: a new tree, the program built alone, then installed.
echo "== cmake --install after building the program alone"
cmake -S . -B "$scratch/build" -DQUORVEL_TESTS=OFF >/dev/null
cmake --build "$scratch/build" -j "$jobs" --target quorvel >/dev/null
cmake --install "$scratch/build" --prefix "$scratch/prefix" >/dev/null
[ -x "$scratch/prefix/bin/quorvel" ] || { echo "package: cmake --install gave no bin/quorvel"; exit 1; }
page="$scratch/prefix/share/man/man1/quorvel.1.gz"
gzip -dc "$page" | cmp -s - docs/quorvel.1 || { echo "package: cmake --install gave no man page, or another"; exit 1; }
cmp -s "$scratch/prefix/share/doc/quorvel/examples/in.txt" data/in.txt ||
  { echo "package: cmake --install gave no sample ranking"; exit 1; }
echo "bin/quorvel, share/man/man1/quorvel.1.gz and share/doc/quorvel/examples/in.txt installed"
echo "package: both packages are good"
