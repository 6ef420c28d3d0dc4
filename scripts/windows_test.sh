#!/usr/bin/env bash
# The Windows build, cross-built with mingw-w64 in build-windows/ and tested
# under wine:
#  1. the unit tests, built for Windows, run under wine;
#  2. the dialogue tests: the Linux test binary (of build/) drives
#     quorvel.exe through wine, comparing its whole output (CR LF line ends)
#     and the files it writes (in text mode), as for the Linux program. Cases
#     that only POSIX systems have (permissions, other users, pipes, the fault
#     sweep) skip themselves; Windows' own are in SaveOnWindows;
#  3. quorvel.exe at a real Windows console: wine's, in a tmux pane, with a
#     session typed into it (scripts/windows_console_test.sh).
# One wine server is kept for the whole run, and warmed up first
# (scripts/wine.sh). Where the release has no wine, quorvel.exe and its unit
# tests are built and none of them is run: scripts/install-deps.sh says so in
# one line (under CI=true it fails).
#
# Usage: scripts/windows_test.sh [build folder of the Linux tests]   (default: build)
# Environment: WINDOWS_BUILD (default build-windows), JOBS (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

linux_build="${1:-build}"
build="${WINDOWS_BUILD:-build-windows}"
jobs="${JOBS:-2}"
scripts/install-deps.sh g++-mingw-w64-x86-64-posix libgtest-dev tmux
status=0
scripts/install-deps.sh wine wine64 || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"

# GoogleTest is built from its sources with mingw (Debian's libgtest-dev is
# for Linux; it ships the sources in /usr/src/googletest).
gtest_source=/usr/src/googletest
[ -d "$gtest_source" ] || { echo "windows test: no GoogleTest sources at $gtest_source" >&2; exit 1; }
cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQUORVEL_GTEST_SOURCE="$gtest_source" >/dev/null
cmake --build "$build" -j "$jobs"
cmake -S . -B "$linux_build" >/dev/null
cmake --build "$linux_build" -j "$jobs" --target quorvel_tests
# (77: the release has no wine, as scripts/install-deps.sh said.)
[ "$status" -eq 0 ] || exit 0

# shellcheck source=scripts/wine.sh
. scripts/wine.sh
trap wine_stop EXIT
wine_start "$PWD/$build/wine"

echo "== the unit tests, built for Windows, under wine"
(cd "$build" && ctest --output-on-failure)

echo "== the dialogue tests of quorvel.exe, under wine"
QUORVEL_PROGRAM="$PWD/$build/quorvel.exe" QUORVEL_WRAPPER=wine \
  "$linux_build/tests/quorvel_tests" --gtest_brief=1

echo "== the Windows console, under wine in tmux"
scripts/windows_console_test.sh "$build/quorvel.exe"

echo "quorvel.exe: $(wc -c <"$build/quorvel.exe") bytes"
