// One frame of the compositor over a 1280 x 720 window, with 1, 2, 4 and 8 workers, on an idle
// machine and under a synthetic load (one spinning thread per core beside the engine's threads,
// as on a player's machine with other programs busy):
// - a typical scene (an opaque background, three sprites with alpha, a translucent message
//   window) composed whole, and over a text-sized box (480 x 40) of the message window;
// - 500 small sprites;
// - the text box at several heights with every composition handed over, which shows where
//   handing over starts to pay (the frame thread's limit kDefaultSmallBlendPixels);
// and beside them the memory limit: copying the bytes a whole typical frame moves, on one thread
// and on four, and the cost of an empty hand-over. The summary prints each figure beside its
// one-worker time, as the mean and as the median of the frames. Separate runs drift with the
// machine's other load, so the same scenes also run in paired blocks, alone and handed over as
// the compositor decides, one after the other, and the summary prints their ratios first.
// For several rounds: --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/world.h"
#include "bench/bench_summary.h"
#include "bench/noise_picture.h"
#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/blend_tables.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/worker_pool.h"

namespace qv {
namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

enum Scene : int64_t { kTypicalFull, kTypicalTextBox, kSmallSprites, kBoxSweep };
const char* const kSceneNames[] = {"typical_full", "text_box", "small_sprites", "box_sweep"};
constexpr int64_t kSweepHeights[] = {20, 80, 160};

double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One spinning thread per core, for as long as it lives.
class SyntheticLoad {
 public:
  explicit SyntheticLoad(bool on) {
    if (!on) return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
      threads_.emplace_back([this] {
        volatile uint64_t sink = 0;
        while (!stop_.load(std::memory_order_relaxed)) sink = sink + 1;
      });
  }
  ~SyntheticLoad() {
    stop_.store(true);
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

ImagePayload* AddPicture(const std::string& path, int64_t key, int32_t width, int32_t height,
                         int64_t x, int64_t y, bool alpha) {
  return AddNoisePicture(path, key, width, height, x, y, alpha);
}

ObjectNode* BuildScene(Scene scene) {
  ReleaseSystemObjects();
  CreateSystemObjects(kWidth, kHeight);
  AddPicture("W0/bg", 1, kWidth, kHeight, 0, 0, false);
  if (scene == kSmallSprites) {
    for (int i = 0; i < 500; ++i) {
      std::string name = "W0/s";
      name += std::to_string(i);
      AddPicture(name, 10 + i, 24, 24, (i * 97) % (kWidth - 24), (i * 53) % (kHeight - 24), true);
    }
  } else {
    AddPicture("W0/a", 2, 256, 320, 100, 150, true);
    AddPicture("W0/b", 3, 256, 320, 500, 120, true);
    AddPicture("W0/c", 4, 256, 320, 900, 160, true);
    AddPicture("W0/window", 5, 1200, 200, 40, 500, true);
  }
  return FindObjectByPath(&gObjects.layers.root, "W0", FindMode::kFolder);
}

// The mean frame time, and the median, which other programs' use of the machine moves less.
void SetFrameCounters(benchmark::State& state, std::vector<double>* times) {
  double total = 0;
  for (double t : *times) total += t;
  std::nth_element(times->begin(), times->begin() + times->size() / 2, times->end());
  state.counters["ms_per_frame"] = times->empty() ? 0 : total / static_cast<double>(times->size());
  state.counters["median_ms"] = times->empty() ? 0 : (*times)[times->size() / 2];
}

std::string Label(Scene scene, int64_t height, int workers, bool load) {
  std::string label = kSceneNames[scene];
  if (scene == kBoxSweep) label += "_" + std::to_string(height);
  return label + (load ? "/busy/" : "/idle/") + std::to_string(workers);
}

constexpr int kSettleFrames = 30;

// Arguments: scene, workers, load, the sweep's box height.
void BM_ComposeFrame(benchmark::State& state) {
  const auto scene = static_cast<Scene>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  const bool load = state.range(2) != 0;
  const int64_t height = state.range(3);
  ObjectNode* root_node = BuildScene(scene);
  auto* root = static_cast<ImagePayload*>(root_node->payload);
  if (scene == kBoxSweep) SetSmallBlendPixels(0);
  if (StartWorkers(workers) != 0) {
    state.SkipWithError("workers did not start");
    return;
  }
  auto mark_dirty = [&] {
    root->has_dirty = 1;
    root->needs_redraw = 1;
    if (scene == kTypicalTextBox || scene == kBoxSweep) {
      root->dirty_left = 80;
      root->dirty_top = 540;
      root->dirty_right = 80 + 480 - 1;
      root->dirty_bottom = 540 + (scene == kBoxSweep ? height : 40) - 1;
    } else {
      root->dirty_left = 0;
      root->dirty_top = 0;
      root->dirty_right = kWidth - 1;
      root->dirty_bottom = kHeight - 1;
    }
  };
  // One frame before the timed ones: the first touches the window's fresh pixels.
  mark_dirty();
  ComposeLayerTree(root_node, 0, 0);
  SyntheticLoad spinners(load);
  // Frames measured are the steady state, after the load's threads have taken their processors.
  for (int i = 0; i < kSettleFrames; ++i) {
    mark_dirty();
    ComposeLayerTree(root_node, 0, 0);
  }
  std::vector<double> times;
  for (auto _ : state) {
    mark_dirty();
    const double start = NowMs();
    ComposeLayerTree(root_node, 0, 0);
    const double elapsed = NowMs() - start;
    times.push_back(elapsed);
    state.SetIterationTime(elapsed / 1e3);
    benchmark::DoNotOptimize(root->pixels);
  }
  StopWorkers();
  SetSmallBlendPixels(kDefaultSmallBlendPixels);
  ReleaseSystemObjects();
  SetFrameCounters(state, &times);
  state.SetLabel(Label(scene, height, workers, load));
}

template <int64_t kLoad>
void ComposeCases(benchmark::internal::Benchmark* b) {
  for (int64_t scene : {kTypicalFull, kTypicalTextBox, kSmallSprites})
    for (int64_t workers : {1, 2, 4, 8}) b->Args({scene, workers, kLoad, 0});
  for (int64_t height : kSweepHeights)
    for (int64_t workers : {1, 4}) b->Args({kBoxSweep, workers, kLoad, height});
  b->ArgNames({"scene", "workers", "busy", "rows"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ComposeFrame)->Apply(ComposeCases<0>);
// Under the load a frame now and then loses its processor for a time slice, whatever the count
// of workers: the mean needs some hundreds of frames to settle, more than a short run gives.
BENCHMARK(BM_ComposeFrame)->Apply(ComposeCases<1>)->MinTime(0.4);  // named in ComposeName

// The same scene with the same workers started, in blocks of frames composed by the frame thread
// alone (as with one worker) and blocks handed over as the compositor decides, one after the
// other: both meet the machine's other load alike, so their ratio holds where the separate runs'
// figures drift with it.
constexpr int kPairBlock = 16;

struct PairTimes {
  std::vector<double> alone, pooled;
};

double Mean(const std::vector<double>& times) {
  double total = 0;
  for (double t : times) total += t;
  return times.empty() ? 0 : total / static_cast<double>(times.size());
}

double Median(std::vector<double> times) {
  if (times.empty()) return 0;
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

// Arguments: scene, workers, load.
void BM_WorkerRatio(benchmark::State& state) {
  const auto scene = static_cast<Scene>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  const bool load = state.range(2) != 0;
  ObjectNode* root_node = BuildScene(scene);
  auto* root = static_cast<ImagePayload*>(root_node->payload);
  if (StartWorkers(workers) != 0) {
    state.SkipWithError("workers did not start");
    return;
  }
  auto frame = [&](std::vector<double>* times) {
    root->has_dirty = 1;
    root->needs_redraw = 1;
    root->dirty_left = scene == kTypicalTextBox ? 80 : 0;
    root->dirty_top = scene == kTypicalTextBox ? 540 : 0;
    root->dirty_right = scene == kTypicalTextBox ? 80 + 480 - 1 : kWidth - 1;
    root->dirty_bottom = scene == kTypicalTextBox ? 540 + 40 - 1 : kHeight - 1;
    const double start = NowMs();
    ComposeLayerTree(root_node, 0, 0);
    const double elapsed = NowMs() - start;
    if (times) times->push_back(elapsed);
    return elapsed;
  };
  auto block = [&](bool alone, std::vector<double>* times) {
    SetSmallBlendPixels(alone ? INT64_MAX : kDefaultSmallBlendPixels);
    double total = 0;
    for (int i = 0; i < kPairBlock; ++i) total += frame(times);
    return total;
  };
  block(true, nullptr);
  SyntheticLoad spinners(load);
  for (int i = 0; i < kSettleFrames; i += kPairBlock) block(false, nullptr);
  PairTimes times;
  bool alone_first = true;
  for (auto _ : state) {
    double total = block(alone_first, alone_first ? &times.alone : &times.pooled);
    total += block(!alone_first, alone_first ? &times.pooled : &times.alone);
    alone_first = !alone_first;
    state.SetIterationTime(total / 1e3);
  }
  StopWorkers();
  SetSmallBlendPixels(kDefaultSmallBlendPixels);
  ReleaseSystemObjects();
  const double pooled = Mean(times.pooled), pooled_median = Median(times.pooled);
  state.counters["alone_ms"] = Mean(times.alone);
  state.counters["pooled_ms"] = pooled;
  state.counters["speed_up"] = pooled > 0 ? Mean(times.alone) / pooled : 0;
  state.counters["median_speed_up"] = pooled_median > 0 ? Median(times.alone) / pooled_median : 0;
  // Of the jobs of the dispatches handed over, the share that workers ran; of the dispatches, the
  // share whose dispatcher slept for a worker's job.
  const WorkerDispatchCounts counts = DispatchCounts();
  const double offered = static_cast<double>(counts.handed_over);
  const double jobs = static_cast<double>(counts.jobs);
  state.counters["workers_ran"] =
      jobs > 0 ? static_cast<double>(counts.jobs_handed_over) / jobs : 0;
  state.counters["stalled"] = offered > 0 ? static_cast<double>(counts.stalled) / offered : 0;
  // The dispatcher's wait for workers' jobs, its own done, per frame handed over.
  state.counters["wait_ms"] = times.pooled.empty() ? 0
                                                   : static_cast<double>(counts.waited_ns) / 1e6 /
                                                         static_cast<double>(times.pooled.size());
  state.SetLabel(Label(scene, 0, workers, load));
}

void RatioCases(benchmark::internal::Benchmark* b) {
  for (int64_t load : {0, 1})
    for (int64_t scene : {kTypicalFull, kTypicalTextBox, kSmallSprites})
      for (int64_t workers : {2, 4, 8}) b->Args({scene, workers, load});
  b->ArgNames({"scene", "workers", "busy"})->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_WorkerRatio)->Apply(RatioCases)->MinTime(1.0);  // named in RatioName

// The bytes a whole typical frame moves: the background copied (read and written), each layer
// with alpha read and its target read and written.
constexpr size_t kTypicalFrameBytes =
    size_t{kWidth} * kHeight * 4 * 2 + 3 * (size_t{256} * 320 * 4 * 3) + size_t{1200} * 200 * 4 * 3;

// Copies half the frame's bytes (a copy reads and writes each) in `threads` bands through the
// worker pool, as a composition is split.
constexpr uint32_t kJobBenchCopy = 9001;
constexpr uint32_t kCopyRows = 720;

void JobBenchCopy(WorkerJob& job) {
  const size_t row_bytes = static_cast<size_t>(job.output_width);
  std::memcpy(job.output + job.first_row * row_bytes, job.source + job.first_row * row_bytes,
              (job.end_row - job.first_row) * row_bytes);
}

void BM_FrameCopy(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const size_t row_bytes = kTypicalFrameBytes / 2 / kCopyRows;
  std::vector<uint8_t> from(row_bytes * kCopyRows, 1), to(from.size(), 2);
  RegisterWorkerJob(kJobBenchCopy, JobBenchCopy);
  if (StartWorkers(threads) != 0) {
    state.SkipWithError("workers did not start");
    return;
  }
  WorkerJob model;
  model.code = kJobBenchCopy;
  model.output_width = static_cast<uint32_t>(row_bytes);
  model.output = to.data();
  model.source = from.data();
  std::vector<double> times;
  for (auto _ : state) {
    const double start = NowMs();
    DispatchRowBands(model, 0, kCopyRows, threads);
    const double elapsed = NowMs() - start;
    times.push_back(elapsed);
    state.SetIterationTime(elapsed / 1e3);
    benchmark::DoNotOptimize(to.data());
  }
  StopWorkers();
  SetFrameCounters(state, &times);
  state.SetLabel("copy/" + std::to_string(threads));
}
// The hand-over alone: a dispatch of empty jobs, one band per worker.
void BM_EmptyDispatch(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  if (StartWorkers(workers) != 0) {
    state.SkipWithError("workers did not start");
    return;
  }
  WorkerJob model;
  model.code = kJobNone;
  std::vector<double> times;
  for (auto _ : state) {
    const double start = NowMs();
    DispatchRowBands(model, 0, 720, workers);
    const double elapsed = NowMs() - start;
    times.push_back(elapsed);
    state.SetIterationTime(elapsed / 1e3);
  }
  StopWorkers();
  SetFrameCounters(state, &times);
}
BENCHMARK(BM_EmptyDispatch)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_FrameCopy)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);

const char* gFigure = "ms_per_frame";

// With --benchmark_repetitions (best with --benchmark_enable_random_interleaving, so that every
// worker count meets the machine's other load alike) the figure is the median over the rounds.
double Ms(const BenchCounters& results, const std::string& name) {
  const double rounds = BenchCounter(results, name + "_median", gFigure);
  return rounds > 0 ? rounds : BenchCounter(results, name, gFigure);
}

std::string ComposeName(int64_t scene, int64_t workers, int64_t load, int64_t rows) {
  return "BM_ComposeFrame/scene:" + std::to_string(scene) + "/workers:" + std::to_string(workers) +
         "/busy:" + std::to_string(load) + "/rows:" + std::to_string(rows) +
         (load ? "/min_time:0.400" : "") + "/manual_time";
}

void PrintFigures(const BenchCounters& results) {
  std::printf("\n%-16s %-5s %10s %10s %10s %10s   (%s; speed-up: 1 worker / N workers)\n",
              "compositor", "", "1", "2", "4", "8", gFigure);
  for (int64_t load : {0, 1}) {
    for (int64_t scene : {kTypicalFull, kTypicalTextBox, kSmallSprites}) {
      const double one = Ms(results, ComposeName(scene, 1, load, 0));
      std::printf("%-16s %-5s", kSceneNames[scene], load ? "busy" : "idle");
      for (int64_t workers : {1, 2, 4, 8})
        std::printf(" %10.4f", Ms(results, ComposeName(scene, workers, load, 0)));
      std::printf("\n%-16s %-5s", "  speed-up", "");
      for (int64_t workers : {1, 2, 4, 8}) {
        const double n = Ms(results, ComposeName(scene, workers, load, 0));
        std::printf(" %10.2f", n > 0 ? one / n : 0.0);
      }
      std::printf("\n");
    }
  }
  const double copy1 = Ms(results, "BM_FrameCopy/1/manual_time");
  const double copy4 = Ms(results, "BM_FrameCopy/4/manual_time");
  std::printf(
      "memory limit of the typical frame (%.1f MB moved): %.4f ms on 1 thread, %.4f ms on 4\n",
      kTypicalFrameBytes / 1e6, copy1, copy4);
  std::printf("empty dispatch: %.4f ms with 4 workers, %.4f ms with 8\n",
              Ms(results, "BM_EmptyDispatch/4/manual_time"),
              Ms(results, "BM_EmptyDispatch/8/manual_time"));
  std::printf("\n%-22s %10s %10s %10s %10s %10s\n", "hand-over (480 x rows)", "pixels", "idle 1",
              "idle 4", "busy 1", "busy 4");
  for (int64_t rows : kSweepHeights) {
    std::printf("%-22lld %10lld", static_cast<long long>(rows),
                static_cast<long long>(480 * rows * 2));
    for (int64_t load : {0, 1})
      for (int64_t workers : {1, 4})
        std::printf(" %10.4f", Ms(results, ComposeName(kBoxSweep, workers, load, rows)));
    std::printf("\n");
  }
  std::printf("(the frame thread composes alone up to %lld pixels)\n",
              static_cast<long long>(kDefaultSmallBlendPixels));
}

std::string RatioName(int64_t scene, int64_t workers, int64_t load) {
  return "BM_WorkerRatio/scene:" + std::to_string(scene) + "/workers:" + std::to_string(workers) +
         "/busy:" + std::to_string(load) + "/min_time:1.000/manual_time";
}

void PrintRatios(const BenchCounters& results) {
  std::printf("\n%-16s %-5s %10s %10s %10s   (%s; speed-up: alone / handed over)\n",
              "paired blocks", "", "2", "4", "8", gFigure);
  for (int64_t load : {0, 1}) {
    for (int64_t scene : {kTypicalFull, kTypicalTextBox, kSmallSprites}) {
      std::printf("%-16s %-5s", kSceneNames[scene], load ? "busy" : "idle");
      for (int64_t workers : {2, 4, 8})
        std::printf(" %10.2f", Ms(results, RatioName(scene, workers, load)));
      std::printf("\n");
    }
  }
}

void PrintCompositorSummary(const BenchCounters& results) {
  if (BenchCounter(results, RatioName(kTypicalFull, 2, 0), "speed_up") > 0 ||
      BenchCounter(results, RatioName(kTypicalFull, 2, 0) + "_median", "speed_up") > 0) {
    for (const char* figure : {"speed_up", "median_speed_up", "workers_ran", "stalled"}) {
      gFigure = figure;
      PrintRatios(results);
    }
  }
  gFigure = "ms_per_frame";
  if (Ms(results, ComposeName(kTypicalFull, 1, 0, 0)) == 0) return;
  PrintFigures(results);
  gFigure = "median_ms";
  PrintFigures(results);
}

bool summary_added = AddBenchSummary(PrintCompositorSummary);

}  // namespace
}  // namespace qv
