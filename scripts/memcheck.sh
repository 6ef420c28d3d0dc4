#!/usr/bin/env bash
# The memory check: every test that runs the program (the dialogue and hostile
# input tests) runs it under valgrind's memcheck, and the unit tests run under
# it themselves. Fails on any memory error and on any definitely or
# indirectly lost block. Blocks still reachable at exit are not counted: the
# program ends through std::exit, which leaves static objects in place.
#
#   scripts/memcheck.sh [BUILD_DIR]    default: build
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
scripts/install-deps.sh valgrind libgtest-dev
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "${JOBS:-2}"

# Status 99: no test expects it, so a report fails the test that saw it; with
# -q, valgrind writes nothing else, and the report shows in the failure.
# shellcheck disable=SC2054  # the commas are inside single options
valgrind=(valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect
  --show-leak-kinds=definite,indirect)
tests="$build/tests/quorvel_tests"

echo "== the program under valgrind, in the tests that run it"
# In as many shards as there are jobs, side by side: each run of the program
# under valgrind takes most of a second, mostly in starting up.
shards="${JOBS:-2}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
pids=()
for ((k = 0; k < shards; ++k)); do
  QUORVEL_WRAPPER="${valgrind[*]}" GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$k" \
    "$tests" --gtest_filter='Dialogue*.*:HostileInput.*' --gtest_brief=1 >"$logs/$k" 2>&1 &
  pids+=($!)
done
failed=0
for ((k = 0; k < shards; ++k)); do
  wait "${pids[$k]}" || failed=1
  cat "$logs/$k"
done
[ $failed -eq 0 ] || { echo "memcheck: the program failed a test under valgrind" >&2; exit 1; }

echo "== the unit tests under valgrind"
"${valgrind[@]}" "$tests" --gtest_filter='-Dialogue*.*:HostileInput.*' --gtest_brief=1
