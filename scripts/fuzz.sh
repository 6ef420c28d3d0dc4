#!/usr/bin/env bash
# Builds the fuzzers with clang (in build-fuzz/) and runs each of them in turn.
#
#   scripts/fuzz.sh          each fuzzer FUZZ_SECONDS seconds (default 300); the
#                            corpus grows in build-fuzz/corpus/NAME from run to run
#   scripts/fuzz.sh --smoke  each fuzzer FUZZ_SECONDS seconds (default 30), from
#                            the seed corpus only, as CI runs them
#   scripts/fuzz.sh --smoke fuzz_text   only the fuzzers named
#
# After fuzz_session, its rate is measured on the long seed sessions (512
# bytes and more, each run RATE_RUNS times, 500 by default), and the seed
# sessions are replayed through the real program, one process each
# (fuzz_session_process), so that its start and exit are covered too. Fails on
# the first finding; the input that caused it is kept in build-fuzz/findings/.
# Run it again with build-fuzz/fuzz/NAME FILE.
#
# FUZZ_SANITIZE=0 builds the fuzzers without AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz-unsanitized/), only to measure
# what they cost: such a run finds crashes and hangs, and nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

smoke=0
if [ "${1:-}" = "--smoke" ]; then
  smoke=1
  shift
fi
seconds="${FUZZ_SECONDS:-$([ $smoke -eq 1 ] && echo 30 || echo 300)}"
fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=(fuzz_text fuzz_data_file fuzz_session)
if [ "${FUZZ_SANITIZE:-1}" = 0 ]; then
  sanitize=OFF default_build=build-fuzz-unsanitized
else
  sanitize=ON default_build=build-fuzz
fi
build="$(realpath -m "${FUZZ_BUILD:-$default_build}")"
rate_runs="${RATE_RUNS:-500}"

# clang and its fuzzing runtime, whatever its version.
scripts/install-deps.sh clang libclang-rt-dev
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  echo "fuzz: clang cannot link a fuzzer: its runtime (libclang-rt) is missing" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF \
  -DQUORVEL_FUZZ_SANITIZE="$sanitize" >/dev/null
targets=("${fuzzers[@]}")
for name in "${fuzzers[@]}"; do [ "$name" = fuzz_session ] && targets+=(fuzz_session_process); done
cmake --build "$build" -j "${JOBS:-2}" --target "${targets[@]}"

# fuzz_session runs as the user nobody when started as root (a session can
# write where a typed file name points). What it reads and writes then (its
# seeds, its dictionary, its corpus and its findings) is copied into a folder
# of the scratch space given to that user, which can reach it there even from
# a checkout that it cannot reach (root's home, mode 0700); its findings and
# new inputs are copied back afterwards.
session_user_space=""
smoke_corpus=""
cleanup() { rm -rf "$session_user_space" "$smoke_corpus"; }
trap cleanup EXIT

mkdir -p "$build/findings"
for name in "${fuzzers[@]}"; do
  seeds="$root/fuzz/corpus/${name#fuzz_}"
  dict="$root/fuzz/${name#fuzz_}.dict"
  findings="$build/findings"
  if [ $smoke -eq 1 ]; then
    smoke_corpus="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-$name-XXXXXX")"
    corpus="$smoke_corpus"
  else
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
  fi
  kept_corpus="$corpus"
  if [ "$name" = fuzz_session ] && [ "$(id -u)" -eq 0 ]; then
    session_user_space="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-$name-nobody-XXXXXX")"
    mkdir "$session_user_space/corpus" "$session_user_space/findings"
    cp -R "$seeds" "$session_user_space/seeds"
    cp "$dict" "$session_user_space/"
    cp -R "$corpus/." "$session_user_space/corpus/"
    chmod 755 "$session_user_space"
    chown -R nobody "$session_user_space"
    seeds="$session_user_space/seeds" dict="$session_user_space/${dict##*/}"
    corpus="$session_user_space/corpus" findings="$session_user_space/findings"
  fi
  # Back from the user's folder: the findings, and the corpus it grew.
  copy_back() {
    [ "$findings" != "$build/findings" ] || return 0
    cp -R "$findings/." "$build/findings/"
    [ $smoke -eq 1 ] || cp -R "$corpus/." "$kept_corpus/"
  }
  # fuzz_text grows to about 1 GB in five minutes (the sanitizer's allocator
  # keeps freed memory); the limit leaves room for longer runs.
  options=(-max_total_time="$seconds" -artifact_prefix="$findings/$name-" -print_final_stats=1
    -rss_limit_mb=4096)
  case "$name" in
    fuzz_text) options+=(-timeout=10) ;;
    fuzz_data_file) options+=(-timeout=10 -max_len=16384 -dict="$dict") ;;
    # Long sessions: inputs may grow to the longest size at once.
    fuzz_session) options+=(-timeout=10 -max_len=4096 -len_control=0 -dict="$dict") ;;
    *) echo "unknown fuzzer: $name" >&2; exit 2 ;;
  esac
  echo "== $name: $seconds s"
  # New inputs go to the first folder; the seed corpus is only read.
  status=0
  "$build/fuzz/$name" "${options[@]}" "$corpus" "$seeds" >"$build/$name.log" 2>&1 || status=$?
  copy_back
  if [ $status -ne 0 ]; then
    tail -n 60 "$build/$name.log" >&2
    echo "$name: finding; its input is in $build/findings/ (full log: $build/$name.log)" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$build/$name.log" || true
  if [ "$name" = fuzz_session ]; then
    # The rate of whole sessions, each from its start to its end: while
    # fuzzing (inputs of any length up to 4 KB), then on the long seeds alone,
    # each run the same number of times in a row.
    awk '/^Done [0-9]+ runs in [0-9]+ second/ {
      if ($5 > 0) printf "fuzz_session: %.0f sessions a second while fuzzing\n", $2 / $5 }' "$build/$name.log"
    long_seeds=()
    for seed in "$seeds"/*; do
      [ "$(wc -c <"$seed")" -ge 512 ] && long_seeds+=("$seed")
    done
    if [ ${#long_seeds[@]} -eq 0 ]; then
      echo "fuzz_session: no seed session of 512 bytes or more in $seeds: no rate on long seeds" >&2
      exit 1
    fi
    if ! "$build/fuzz/$name" -runs="$rate_runs" -timeout=10 -artifact_prefix="$findings/$name-" \
      "${long_seeds[@]}" >"$build/$name-rate.log" 2>&1; then
      copy_back
      tail -n 60 "$build/$name-rate.log" >&2
      echo "$name: finding on a long seed (full log: $build/$name-rate.log)" >&2
      exit 1
    fi
    # libFuzzer says "Executed FILE in N ms" for each file's runs (awk, not
    # grep: a file it names no time for is passed over, not the end of the
    # script).
    for seed in "${long_seeds[@]}"; do
      ms="$(awk -v line="Executed $seed in " 'index($0, line) == 1 { print $(NF - 1) }' "$build/$name-rate.log")"
      if [ -z "$ms" ] || [ "$ms" -le 0 ]; then continue; fi
      echo "$(basename "$seed") $(wc -c <"$seed") $ms"
    done | awk -v runs="$rate_runs" '
      { printf "fuzz_session: %.0f sessions a second on %s (%d bytes)\n", runs * 1000 / $3, $1, $2
        total += $3; files++ }
      END { if (files > 1) printf "fuzz_session: %.0f sessions a second on the long seeds together\n",
              runs * files * 1000 / total }'
    echo "== fuzz_session_process: the seed sessions, each in a process of the real program"
    if ! "$build/fuzz/fuzz_session_process" "$seeds"/* >"$build/fuzz_session_process.log" 2>&1; then
      tail -n 60 "$build/fuzz_session_process.log" >&2
      echo "fuzz_session_process: finding (full log: $build/fuzz_session_process.log)" >&2
      exit 1
    fi
    grep -c '^Executed ' "$build/fuzz_session_process.log" | sed 's/$/ sessions replayed/'
  fi
  cleanup
  session_user_space="" smoke_corpus=""
done
