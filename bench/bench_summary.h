// Summaries printed after every benchmark has run: a benchmark file registers a function that
// receives each finished benchmark's counters by name and prints what the single figures do not
// show (ratios between related benchmarks).
#pragma once

#include <map>
#include <string>

namespace qv {

using BenchCounters = std::map<std::string, std::map<std::string, double>>;
using BenchSummary = void (*)(const BenchCounters& results);

// Called from a static initialiser; returns true so it can initialise a namespace-scope bool.
bool AddBenchSummary(BenchSummary summary);

// One counter of a finished benchmark, or 0 when the benchmark did not run (a filter left it out).
inline double BenchCounter(const BenchCounters& results, const std::string& benchmark,
                           const std::string& counter) {
  auto run = results.find(benchmark);
  if (run == results.end()) return 0;
  auto value = run->second.find(counter);
  return value == run->second.end() ? 0 : value->second;
}

}  // namespace qv
