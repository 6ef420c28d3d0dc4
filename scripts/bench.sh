#!/usr/bin/env bash
# Builds the benchmarks in a Release tree and runs them, then prints each
# figure beside the one it is measured against, as a ratio (lower is better):
#   Text / std::string            for reading and building text (goal: 1.5 at most)
#   quorvel / baseline_reader     for the whole program           (goal: 1.3 at most)
# A ratio is of medians over the repetitions: CPU time for the text cases,
# wall-clock time for the programs (a child's CPU time is not the parent's).
#
# Usage: scripts/bench.sh [extra Google Benchmark flags, e.g. --benchmark_filter=getline]
# Environment: BENCH_BUILD (default build-bench), BENCH_REPETITIONS (default 5), JOBS (default 2)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD:-$root/build-bench}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=ON -DQUORVEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}"

results="$build/bench-results.json"
"$build/bench/quorvel_bench" \
  --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
  --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$results" --benchmark_out_format=json "$@"

python3 - "$results" <<'EOF'
import json
import sys

# subject: (what it is measured against, goal, time field)
PAIRS = {
    "Text": ("string", 1.5, "cpu_time"),
    "quorvel": ("baseline_reader", 1.3, "real_time"),
}

with open(sys.argv[1]) as f:
    runs = json.load(f)["benchmarks"]

# A benchmark that checks its own result (the ordering, a save) reports an
# error instead of a time: that is a fault, not a slow run.
errors = sorted({(run["run_name"], run.get("error_message", "")) for run in runs if run.get("error_occurred")})

medians = {}
for run in runs:
    if run.get("aggregate_name", "median") != "median" or run.get("error_occurred"):
        continue
    name = run["run_name"]
    if name.endswith("/real_time"):
        name = name[: -len("/real_time")]
    case, _, subject = name.rpartition("/")
    medians[(case, subject)] = run

print()
print(f"{'case':<48} {'ratio':>7}  {'goal':>5}")
missed = 0
for (case, subject), run in sorted(medians.items()):
    if subject not in PAIRS:
        continue
    reference, goal, field = PAIRS[subject]
    base = medians.get((case, reference))
    if base is None:
        continue
    ratio = run[field] / base[field]
    verdict = "ok" if ratio <= goal else "ABOVE GOAL"
    missed += ratio > goal
    print(f"{case + ' ' + subject + '/' + reference:<48} {ratio:7.2f}  {goal:5.1f}  {verdict}")
if missed:
    print(f"{missed} ratio(s) above the goal")
for name, message in errors:
    print(f"{name}: error: {message}")
sys.exit(1 if errors else 0)
EOF
