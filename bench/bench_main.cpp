// The benchmark program's entry: installs the row primitives and blend kernels and enters the
// worker jobs as start-up does, runs the selected benchmarks with the console reporter, keeps every
// run's counters, then prints the registered summaries.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_summary.h"
#include "graphics/blend_jobs.h"
#include "graphics/codecs/qcg_decoder.h"
#include "graphics/graphics_hooks.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/box_downscale.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/kernels/scale_jobs.h"

namespace qv {
namespace {

std::vector<BenchSummary>& Summaries() {
  static std::vector<BenchSummary> summaries;
  return summaries;
}

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto& counters = results[run.benchmark_name()];
      for (const auto& [name, counter] : run.counters) counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  BenchCounters results;
};

}  // namespace

bool AddBenchSummary(BenchSummary summary) {
  Summaries().push_back(summary);
  return true;
}

}  // namespace qv

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qv::SetupRowOpTable();
  qv::RegisterBlendKernels();
  qv::RegisterBlendJobs();
  qv::RegisterScaleJobs();
  qv::RegisterBoxDownscaleJob();
  qv::RegisterQcgJobs();
  qv::InstallGraphicsHooks();
  qv::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (qv::BenchSummary summary : qv::Summaries()) summary(reporter.results);
  benchmark::Shutdown();
  return 0;
}
