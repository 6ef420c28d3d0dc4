// The automatic ordering ("autosort") of the sample ranking, as the program
// does it: the 42 records loaded from data/in.txt, in the file's order, then
// ordered by average score. Before each ordering the table is put back in the
// file's order; only the ordering itself is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "ordering.h"
#include "roster.h"

namespace {

// The sample ranking in the file's order, kept apart from prez.
const President* sample() {
  static const President* const records = [] {
    std::ifstream in(QUORVEL_SOURCE_DIR "/data/in.txt");
    if (readRoster(in) != 0) throw std::runtime_error("the sample ranking did not load");
    static President copy[kRosterSize];
    for (int x = 0; x < kRosterSize; ++x) copy[x] = prez[x];
    return copy;
  }();
  return records;
}

void orderSample(benchmark::State& state) {
  const President* records = sample();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop's idiom
    for (int x = 0; x < kRosterSize; ++x) prez[x] = records[x];
    const auto start = std::chrono::steady_clock::now();
    autoSort();
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    // The sample's lowest average is Lincoln's (1, 1, 1).
    if (std::strcmp(prez[0].lname.c_str(), "Lincoln") != 0) {
      state.SkipWithError("the ordering did not put Lincoln first");
      break;
    }
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("autosort_sample", orderSample)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
