#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "app/world.h"
#include "bench/bench_summary.h"
#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "graphics/blend_kernels.h"
#include "graphics/blend_tables.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/row_ops.h"
#include "graphics/worker_pool.h"

namespace {

// One frame of the compositor over a 1280 x 720 window: a typical scene (an opaque background,
// three sprites with alpha, a translucent message window), composed whole or only over a
// text-sized box of the message window; and 500 small sprites, with small overlaps blended on the
// frame thread or all handed to the workers. Arguments: scene, workers, small-overlap limit.

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

enum Scene : int64_t { kTypicalFull, kTypicalTextBox, kSmallSprites };

double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

qv::ImagePayload* AddPicture(const std::string& path, int64_t key, int32_t width, int32_t height,
                             int64_t x, int64_t y, bool alpha) {
  qv::ObjectNode* node = qv::CreateObjectNode(&qv::gObjects.layers.root, path, false, key);
  qv::ImagePayload* image = qv::NewImagePayload(node);
  image->pixels = qv::AllocCgBuffer(nullptr, width, height, nullptr);
  image->width = width;
  image->height = height;
  image->x = x;
  image->y = y;
  image->has_alpha = alpha ? 1 : 0;
  uint32_t seed = static_cast<uint32_t>(key) * 2654435761u;
  for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image->pixels[i] = static_cast<uint8_t>(seed >> 24);
  }
  return image;
}

qv::ObjectNode* BuildScene(Scene scene) {
  qv::ReleaseSystemObjects();
  qv::CreateSystemObjects(kWidth, kHeight);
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
  return qv::FindObjectByPath(&qv::gObjects.layers.root, "W0", qv::FindMode::kFolder);
}

std::map<std::pair<int64_t, int64_t>, double>& OneWorkerMs() {
  static std::map<std::pair<int64_t, int64_t>, double> times;
  return times;
}

void BM_ComposeFrame(benchmark::State& state) {
  static bool tables = [] {
    qv::SetupRowOpTable();
    qv::RegisterBlendKernels();
    return true;
  }();
  (void)tables;
  const auto scene = static_cast<Scene>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  const int64_t small = state.range(2);
  qv::ObjectNode* root_node = BuildScene(scene);
  auto* root = static_cast<qv::ImagePayload*>(root_node->payload);
  qv::SetSmallBlendPixels(small);
  if (qv::StartWorkers(workers) != 0) {
    state.SkipWithError("workers did not start");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    root->has_dirty = 1;
    root->needs_redraw = 1;
    if (scene == kTypicalTextBox) {
      root->dirty_left = 80;
      root->dirty_top = 540;
      root->dirty_right = 80 + 480 - 1;
      root->dirty_bottom = 540 + 40 - 1;
    } else {
      root->dirty_left = 0;
      root->dirty_top = 0;
      root->dirty_right = kWidth - 1;
      root->dirty_bottom = kHeight - 1;
    }
    const double start = NowMs();
    qv::ComposeLayerTree(root_node, 0, 0);
    const double elapsed = NowMs() - start;
    total += elapsed;
    state.SetIterationTime(elapsed / 1e3);
    benchmark::DoNotOptimize(root->pixels);
  }
  qv::StopWorkers();
  qv::SetSmallBlendPixels(qv::kDefaultSmallBlendPixels);
  qv::ReleaseSystemObjects();
  const double per_frame = total / static_cast<double>(state.iterations());
  const std::pair<int64_t, int64_t> key{scene, small};
  if (workers == 1) OneWorkerMs()[key] = per_frame;
  state.counters["ms_per_frame"] = per_frame;
  if (OneWorkerMs().count(key)) state.counters["speedup"] = OneWorkerMs()[key] / per_frame;
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int64_t scene : {kTypicalFull, kTypicalTextBox})
    for (int64_t workers : {1, 2, 4, 8}) b->Args({scene, workers, qv::kDefaultSmallBlendPixels});
  for (int64_t small : {int64_t{0}, qv::kDefaultSmallBlendPixels})
    for (int64_t workers : {1, 4, 8}) b->Args({kSmallSprites, workers, small});
  b->ArgNames({"scene", "workers", "small_px"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ComposeFrame)->Apply(Cases);

}  // namespace
