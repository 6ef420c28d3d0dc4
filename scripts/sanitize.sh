#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/ and runs the whole test suite there. The tests that run the
# program run this build of it too. The first report stops the process with
# status 86, which no test expects, so any report fails its test; the report
# itself is in the test's output. The real-terminal test then runs this
# build too, so that line editing is checked as well.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${SANITIZE_BUILD:-build-sanitize}"
jobs="${JOBS:-2}"
scripts/install-deps.sh libgtest-dev
cmake -S . -B "$build" -DQUORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="exitcode=86:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
(cd "$build" && ctest --output-on-failure -j "$jobs")

# Line editing runs only at a terminal, which no piped test reaches.
scripts/install-deps.sh tmux
scripts/terminal_test.sh "$build/quorvel"
