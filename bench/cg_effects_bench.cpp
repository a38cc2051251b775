// The picture effects on a 1280 x 720 picture, each beside a yardstick in the same run: the 45°
// rotation beside pixman's rotating transform (nearest filter, nothing outside the picture, like
// mode 11), the rule wipe (progress 128, softness 64) and the mix (level 128) beside a memcpy of
// the same bytes. Rates in megapixels a second, ratios in the summary.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "foundation/object_tree.h"
#include "foundation/portable_math.h"
#include "graphics/image_payload.h"
#include "graphics/picture/cg_effects.h"
#include "graphics/picture/cg_nodes.h"

namespace qv {
namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr double kMinTime = 0.1;  // seconds per benchmark: the whole file stays near one second

// Image objects with random pixels under a root of their own; released at the end.
class Pictures {
 public:
  ObjectNode* Add(const char* name, uint32_t seed) {
    ObjectNode* node = CreateObjectNode(&root_, name, false, ++key_);
    ImagePayload* image = NewImagePayload(node);
    image->pixels = AllocCgBuffer(nullptr, kWidth, kHeight, nullptr);
    image->width = kWidth;
    image->height = kHeight;
    std::mt19937 rng(seed);
    for (size_t i = 0; i < size_t{kWidth} * kHeight; ++i) {
      uint32_t pixel = rng();
      std::memcpy(image->pixels + i * 4, &pixel, 4);
    }
    return node;
  }
  ~Pictures() {
    while (root_.first_child) ReleaseCgNode(root_.first_child);
  }

 private:
  ObjectNode root_{};
  int64_t key_ = 0;
};

void SetRate(benchmark::State& state) {
  state.counters["Mpx/s"] = benchmark::Counter(double{kWidth} * kHeight / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

// Times `effect` on `kCount` pictures of random pixels (the last one written), made once.
template <size_t kCount, typename Effect>
void TimeEffect(benchmark::State& state, Effect effect) {
  Pictures pictures;
  std::array<ObjectNode*, kCount> nodes;
  for (size_t i = 0; i < kCount; ++i)
    nodes[i] = pictures.Add(std::to_string(i).c_str(), static_cast<uint32_t>(i + 1));
  for (auto _ : state) {
    effect(nodes);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

void BM_Rotate45(benchmark::State& state) {
  TimeEffect<2>(state, [](const auto& p) { RotateCg(p[0], p[1], 0, 0, 0, 0, 45, 1, 11); });
}

void BM_Rotate45Pixman(benchmark::State& state) {
  std::vector<uint32_t> source(size_t{kWidth} * kHeight);
  std::vector<uint32_t> dest(source.size());
  std::mt19937 rng(1);
  for (uint32_t& pixel : source) pixel = rng();
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, source.data(), kWidth * 4);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dest.data(), kWidth * 4);
  // Destination to source: about the centre, by the angle the engine turns by.
  double theta = 45 * 3.1415926535 / 180;
  pixman_f_transform forward;
  pixman_f_transform_init_translate(&forward, -kWidth / 2, -kHeight / 2);
  pixman_f_transform_rotate(&forward, nullptr, PortableCos(theta), PortableSin(theta));
  pixman_f_transform_translate(&forward, nullptr, kWidth / 2, kHeight / 2);
  pixman_transform transform;
  pixman_transform_from_pixman_f_transform(&transform, &forward);
  pixman_image_set_transform(src, &transform);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  SetRate(state);
}

void BM_Wipe(benchmark::State& state) {
  TimeEffect<4>(state, [](const auto& p) {
    RuleTransitionCg(p[0], p[1], p[2], p[3], 0, 0, 0, 0, 128, 64, 3);
  });
}

void BM_Mix(benchmark::State& state) {
  TimeEffect<3>(state, [](const auto& p) { BlitCgMasked(p[0], p[1], p[2], 0, 0, 0, 0, 128, 2); });
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> source(size_t{kWidth} * kHeight * 4, 7);
  std::vector<uint8_t> dest(source.size());
  const size_t row_bytes = size_t{kWidth} * 4;
  for (auto _ : state) {
    for (size_t y = 0; y < kHeight; ++y)
      std::memcpy(dest.data() + y * row_bytes, source.data() + y * row_bytes, row_bytes);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

BENCHMARK(BM_Rotate45)->Name("effects/rotate45/ours")->MinTime(kMinTime);
BENCHMARK(BM_Rotate45Pixman)->Name("effects/rotate45/pixman")->MinTime(kMinTime);
BENCHMARK(BM_Wipe)->Name("effects/wipe128/ours")->MinTime(kMinTime);
BENCHMARK(BM_Mix)->Name("effects/mix128/ours")->MinTime(kMinTime);
BENCHMARK(BM_Memcpy)->Name("effects/copy/memcpy")->MinTime(kMinTime);

void PrintRatios(const BenchCounters& results) {
  // The reported names carry the minimum time.
  auto rate = [&](const char* name) {
    return BenchCounter(results, std::string(name) + "/min_time:0.100", "Mpx/s");
  };
  double pixman = rate("effects/rotate45/pixman");
  double copy = rate("effects/copy/memcpy");
  struct Line {
    const char* label;
    double ours, yardstick;
  };
  const Line lines[] = {{"rotate 45 / pixman", rate("effects/rotate45/ours"), pixman},
                        {"wipe 128 / memcpy", rate("effects/wipe128/ours"), copy},
                        {"mix 128 / memcpy", rate("effects/mix128/ours"), copy}};
  bool header = false;
  for (const Line& line : lines) {
    if (line.ours == 0) continue;
    if (!header) {
      std::printf("\n%-24s %10s %12s %8s\n", "effects 1280x720 (Mpx/s)", "ours", "yardstick",
                  "ratio");
      header = true;
    }
    std::printf("%-24s %10.0f %12.0f %8.2f\n", line.label, line.ours, line.yardstick,
                line.yardstick > 0 ? line.ours / line.yardstick : 0.0);
  }
}

bool summary_added = AddBenchSummary(PrintRatios);

}  // namespace
}  // namespace qv
