#!/usr/bin/env bash
# The program and its unit and dialogue tests built with clang and libc++
# (LLVM's C++ library) in build-libcxx/: the stand-in here for the toolchain of
# macOS and the BSDs, which differ from GCC's libstdc++ in what they include
# and in the details of their streams.
#
# Environment: LIBCXX_BUILD (default build-libcxx), JOBS (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${LIBCXX_BUILD:-build-libcxx}"
jobs="${JOBS:-2}"
scripts/install-deps.sh clang libc++-dev libc++abi-dev libgtest-dev

# GoogleTest from its sources: the system's is built against libstdc++.
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_CXX_FLAGS="-stdlib=libc++" \
  -DCMAKE_EXE_LINKER_FLAGS="-stdlib=libc++" -DQUORVEL_GTEST_SOURCE=/usr/src/googletest >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs")
