// Looking names up while the file cache is full (4 groups of 512 files) beside an empty cache: a
// name the cache lacks is compared with every entry before the other sources are asked, so this
// is what every picture and sound load pays for a full cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_summary.h"
#include "foundation/file_locator.h"

namespace {

void FillCache(bool full) {
  qv::gFileCache = qv::FileCache();
  if (!full) return;
  for (int group = 0; group < qv::kFileCacheGroups; ++group)
    for (int i = 0; i < qv::kFileCacheEntries; ++i)
      qv::gFileCache.groups[group].push_back(
          {"cg\\event\\picture" + std::to_string(group * 1000 + i) + ".png", qv::kTypePng, {1}});
}

// range(0): 1 full cache; range(1): 0 a name the cache lacks, 1 the last entry, 2 through the
// whole lookup of a name no source has (the disk asked too).
void BM_CacheLookup(benchmark::State& state) {
  FillCache(state.range(0) == 1);
  const int what = static_cast<int>(state.range(1));
  const std::string name = what == 1 ? "cg\\event\\picture3511.png" : "cg\\event\\missing.png";
  qv::FileLocator locator;
  for (auto _ : state) {
    int found = what == 2 ? qv::DataFileExists(name) : qv::FindInFileCache(&locator, name);
    benchmark::DoNotOptimize(found);
  }
  state.counters["ns"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  qv::gFileCache = qv::FileCache();
}
BENCHMARK(BM_CacheLookup)->ArgsProduct({{0, 1}, {0, 1, 2}})->ArgNames({"full", "name"});

const bool kSummary = qv::AddBenchSummary([](const qv::BenchCounters& results) {
  const char* names[] = {"name not cached", "last entry", "whole lookup, nowhere"};
  std::printf("File cache lookups, 4 x 512 entries / empty cache:\n");
  for (int what = 0; what < 3; ++what) {
    const std::string suffix = "/name:" + std::to_string(what);
    const double full = qv::BenchCounter(results, "BM_CacheLookup/full:1" + suffix, "ns");
    const double empty = qv::BenchCounter(results, "BM_CacheLookup/full:0" + suffix, "ns");
    if (full > 0 && empty > 0)
      std::printf("  %-22s %9.0f ns / %7.0f ns = %.1f\n", names[what], full, empty, full / empty);
  }
});

}  // namespace
