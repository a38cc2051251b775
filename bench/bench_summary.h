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

}  // namespace qv
