/*
 * Times qv::ScanTextArray against a bare memchr search for line ends, over identical generated
 * tables of about 1 MiB. Each benchmark stores its throughput in an "MB/s" counter through Rate.
 * PrintRatio later looks both counters up by benchmark name and prints how many times slower the
 * scan is, so renaming a benchmark or the counter means changing those strings too.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_summary.h"
#include "script/text_array.h"

namespace {

// A table as games load them: short fields, a few quoted, Japanese names, CR LF lines.
std::string MakeTable(size_t bytes) {
  // Only whole rows are appended, so the text can end slightly over the requested size; callers
  // therefore rate by text.size().
  std::string text;
  for (int row = 0; text.size() < bytes; ++row)
    text += std::to_string(row) + ",\"ball, red\",赤いボール, 12 ,0.5,'x'\r\n";
  return text;
}

// Call this after the timing loop, when iterations() is final. kIsRate divides by elapsed time:
// 1,048,576 bytes over 1000 iterations in 2 s gives about 524 MB/s.
void Rate(benchmark::State& state, size_t bytes) {
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_TextArrayScan(benchmark::State& state) {
  const std::string text = MakeTable(1 << 20);
  size_t total = 0;
  for (auto _ : state) {
    qv::ScanTextArray(
        text.data(), text.size(),
        [](void* context, const char*, size_t length) { *static_cast<size_t*>(context) += length; },
        &total);
    // Makes the sum observable, so the optimiser cannot discard the scan.
    benchmark::DoNotOptimize(total);
  }
  Rate(state, text.size());
}
BENCHMARK(BM_TextArrayScan);

// The floor: finding the line ends alone.
void BM_MemchrLineSplit(benchmark::State& state) {
  const std::string text = MakeTable(1 << 20);
  for (auto _ : state) {
    size_t lines = 0;
    for (const char *p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p)
      ++lines;
    benchmark::DoNotOptimize(lines);
  }
  Rate(state, text.size());
}
BENCHMARK(BM_MemchrLineSplit);

void PrintRatio(const qv::BenchCounters& results) {
  const double scan = qv::BenchCounter(results, "BM_TextArrayScan", "MB/s");
  const double split = qv::BenchCounter(results, "BM_MemchrLineSplit", "MB/s");
  // Also keeps the division from meeting a zero scan rate; 500 against 5000 MB/s prints 10.0 x
  // slower.
  if (scan > 0 && split > 0)
    std::printf("\ntext-array scan %.0f MB/s, memchr line split %.0f MB/s: %.1f x slower\n", scan,
                split, split / scan);
}
// The initialiser runs for its side effect, registering PrintRatio during static initialisation.
bool summary_added = qv::AddBenchSummary(PrintRatio);

}  // namespace
