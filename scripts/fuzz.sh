#!/usr/bin/env bash
# Builds the fuzzers with clang (in build-fuzz/) and runs each of them in turn.
#
#   scripts/fuzz.sh          each fuzzer FUZZ_SECONDS seconds (default 300); the
#                            corpus grows in build-fuzz/corpus/NAME from run to run
#   scripts/fuzz.sh --smoke  each fuzzer FUZZ_SECONDS seconds (default 30), from
#                            the seed corpus only, as CI runs them
#   scripts/fuzz.sh --smoke fuzz_text   only the fuzzers named
#
# Fails on the first finding; the input that caused it is kept in
# build-fuzz/findings/. Run it again with build-fuzz/fuzz/NAME FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
if [ "${1:-}" = "--smoke" ]; then
  smoke=1
  shift
fi
seconds="${FUZZ_SECONDS:-$([ $smoke -eq 1 ] && echo 30 || echo 300)}"
fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=(fuzz_text fuzz_data_file fuzz_session)
build="${FUZZ_BUILD:-build-fuzz}"

scripts/install-deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B "$build" -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target "${fuzzers[@]}"

mkdir -p "$build/findings"
for name in "${fuzzers[@]}"; do
  seeds="fuzz/corpus/${name#fuzz_}"
  # fuzz_text grows to about 1 GB in five minutes (the sanitizer's allocator
  # keeps freed memory); the limit leaves room for longer runs.
  options=(-max_total_time="$seconds" -artifact_prefix="$build/findings/$name-" -print_final_stats=1
    -rss_limit_mb=4096)
  case "$name" in
    fuzz_text) options+=(-timeout=10) ;;
    fuzz_data_file) options+=(-timeout=10 -max_len=16384 -dict=fuzz/data_file.dict) ;;
    fuzz_session) options+=(-timeout=30 -max_len=4096 -dict=fuzz/session.dict) ;;
    *) echo "unknown fuzzer: $name" >&2; exit 2 ;;
  esac
  if [ $smoke -eq 1 ]; then
    corpus="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-$name-XXXXXX")"
    trap 'rm -rf "$corpus"' EXIT
  else
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
  fi
  echo "== $name: $seconds s"
  # New inputs go to the first folder; the seed corpus is only read.
  if ! "$build/fuzz/$name" "${options[@]}" "$corpus" "$seeds" >"$build/$name.log" 2>&1; then
    tail -n 60 "$build/$name.log" >&2
    echo "$name: finding; its input is in $build/findings/ (full log: $build/$name.log)" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$build/$name.log" || true
  if [ $smoke -eq 1 ]; then
    rm -rf "$corpus"
    trap - EXIT
  fi
done
