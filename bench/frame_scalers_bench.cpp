#include <benchmark/benchmark.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "graphics/kernels/frame_scalers.h"
#include "graphics/worker_pool.h"

namespace {

// A frame scaled to the window every frame: how long one frame takes on 1, 2, 4 and 8 workers, and
// how much faster than one worker that is (speedup). Arguments: source width and height,
// destination width and height, workers.

double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Milliseconds per frame with one worker, by scaler and sizes, for the speedup of the later runs.
std::map<std::pair<int, int64_t>, double>& OneWorkerMs() {
  static std::map<std::pair<int, int64_t>, double> times;
  return times;
}

template <bool kNearest>
void BM_ScaleFrame(benchmark::State& state) {
  const int32_t sw = static_cast<int32_t>(state.range(0)),
                sh = static_cast<int32_t>(state.range(1));
  const int32_t dw = static_cast<int32_t>(state.range(2)),
                dh = static_cast<int32_t>(state.range(3));
  const int workers = static_cast<int>(state.range(4));
  std::vector<uint8_t> source(static_cast<size_t>(sw) * sh * 4);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 31 + i / 4093);
  std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 4);
  if (qv::StartWorkers(workers) != 0) {
    state.SkipWithError("workers did not start");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const double start = NowMs();
    if (kNearest) {
      qv::ScaleFrameNearest(out.data(), source.data(), 0, 0, sw - 1, sh - 1, sw, sh, dw, dh);
    } else {
      qv::ScaleFrameThreaded(out.data(), source.data(), 0, 0, 100 * (sw - 1), 100 * (sh - 1), sw,
                             sh, 100 * dw, 100 * dh);
    }
    const double elapsed = NowMs() - start;
    total += elapsed;
    state.SetIterationTime(elapsed / 1e3);
    benchmark::DoNotOptimize(out.data());
  }
  qv::StopWorkers();
  const double per_frame = total / static_cast<double>(state.iterations());
  const std::pair<int, int64_t> key{kNearest, (int64_t{sw} << 32) | dw};
  if (workers == 1) OneWorkerMs()[key] = per_frame;
  state.counters["ms_per_frame"] = per_frame;
  if (OneWorkerMs().count(key)) state.counters["speedup"] = OneWorkerMs()[key] / per_frame;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (auto [sw, sh, dw, dh] :
       {std::array<int64_t, 4>{1280, 720, 1920, 1080}, std::array<int64_t, 4>{640, 360, 1280, 720}})
    for (int64_t workers : {1, 2, 4, 8}) b->Args({sw, sh, dw, dh, workers});
  b->ArgNames({"sw", "sh", "dw", "dh", "workers"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_ScaleFrame, false)->Name("ScaleFrameThreaded")->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_ScaleFrame, true)->Name("ScaleFrameNearest")->Apply(Sizes);

}  // namespace
