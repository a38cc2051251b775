// Blend kernel throughput in megapixels per second, each operation beside the same work done by
// pixman (where pixman has the mode), beside a plain copy of the same bytes and beside the plain
// alpha blend, for a screen-sized layer and a small sprite.
// Rows are blended one call at a time, as the compositor's jobs do. Sources have random alpha, so
// neither side's shortcuts for opaque or empty blocks apply.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/blend_tables.h"
#include "graphics/kernels/cpu_features.h"
#include "graphics/kernels/row_ops.h"

namespace qv {
namespace {

struct Size {
  int width, height;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
constexpr Size kSizes[] = {{1280, 720}, {64, 64}};

struct Operation {
  const char* name;
  int kind;
  int mode;
  int32_t opacity;
  pixman_op_t pixman_op;
  bool pixman_faded;  // opaque source through a constant mask
  bool pixman_has_it = true;
  bool without_avx2 = false;  // run as on a processor without AVX2
};
constexpr int32_t kFade = 160;
constexpr Operation kOperations[] = {
    {"normal_alpha", 1, kBlendNormal, 256, PIXMAN_OP_OVER, false},
    {"opacity_fade", 0, kBlendNormal, kFade, PIXMAN_OP_OVER, true},
    {"normal_alpha_sse2", 1, kBlendNormal, 256, PIXMAN_OP_OVER, false, false, true},
    {"add", 1, kBlendAdd, 256, PIXMAN_OP_ADD, false},
    {"multiply", 1, kBlendMultiply, 256, PIXMAN_OP_MULTIPLY, false},
    {"screen", 1, kBlendScreen, 256, PIXMAN_OP_SCREEN, false},
    {"overlay", 1, kBlendOverlay, 256, PIXMAN_OP_OVERLAY, false},
    // The other modes that have lookup tables, on layers with alpha; pixman beside the faster of
    // its own (its dodge, burn and light modes take tens of milliseconds a frame, too long for the
    // short run).
    {"subtract", 1, kBlendSubtract, 256, PIXMAN_OP_OVER, false, false},
    {"divide", 1, kBlendDivide, 256, PIXMAN_OP_OVER, false, false},
    {"lighten", 1, kBlendLighten, 256, PIXMAN_OP_LIGHTEN, false},
    {"darken", 1, kBlendDarken, 256, PIXMAN_OP_DARKEN, false},
    {"difference", 1, kBlendDifference, 256, PIXMAN_OP_DIFFERENCE, false},
    {"exclusion", 1, kBlendExclusion, 256, PIXMAN_OP_EXCLUSION, false},
    {"color_dodge", 1, kBlendColorDodge, 256, PIXMAN_OP_OVER, false, false},
    {"color_burn", 1, kBlendColorBurn, 256, PIXMAN_OP_OVER, false, false},
    {"linear_burn", 1, kBlendLinearBurn, 256, PIXMAN_OP_OVER, false, false},
    {"hard_light", 1, kBlendHardLight, 256, PIXMAN_OP_OVER, false, false},
    {"soft_light", 1, kBlendSoftLight, 256, PIXMAN_OP_OVER, false, false},
    {"vivid_light", 1, kBlendVividLight, 256, PIXMAN_OP_OVER, false, false},
    {"linear_light", 1, kBlendLinearLight, 256, PIXMAN_OP_OVER, false, false},
    {"pin_light", 1, kBlendPinLight, 256, PIXMAN_OP_OVER, false, false},
    {"multiply_fade", 1, kBlendMultiply, kFade, PIXMAN_OP_OVER, false, false},
};
constexpr int kSmallSpriteOperations = 7;
// The modes beside normal_alpha, the plain alpha blend, and beside the same blend with SSE2 alone
// (what a processor without AVX2 runs).
constexpr const char* kAnchor = "normal_alpha";
constexpr const char* kSse2Anchor = "normal_alpha_sse2";

struct Layers {
  std::vector<uint32_t> src, dst;
  explicit Layers(const Size& size) : src(size.width * size.height), dst(src.size()) {
    std::mt19937 rng(5);
    for (uint32_t& p : src) p = rng();
    for (uint32_t& p : dst) p = rng() | 0xFF000000u;
  }
};

void SetRate(benchmark::State& state, const Size& size) {
  state.counters["Mpx/s"] = benchmark::Counter(size.width * size.height / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void Ours(benchmark::State& state, const Operation& op, const Size& size) {
  Layers layers(size);
  const size_t row_bytes = size.width * 4;
  const int variant = BlendKernelVariant(op.opacity);
  LayerKernel kernel = BlendKernelTable[op.kind][op.mode][variant].layer;
  const uint8_t avx2 = gCpuFeatures.avx2;
  if (op.without_avx2) gCpuFeatures.avx2 = 0;
  for (auto _ : state) {
    auto* dst = reinterpret_cast<uint8_t*>(layers.dst.data());
    auto* src = reinterpret_cast<const uint8_t*>(layers.src.data());
    for (int y = 0; y < size.height; ++y)
      kernel(dst + y * row_bytes, src + y * row_bytes, op.opacity, row_bytes);
    benchmark::ClobberMemory();
  }
  gCpuFeatures.avx2 = avx2;
  SetRate(state, size);
}

void Pixman(benchmark::State& state, const Operation& op, const Size& size) {
  Layers layers(size);
  const int stride = size.width * 4;
  pixman_image_t* src =
      pixman_image_create_bits(op.pixman_faded ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, size.width,
                               size.height, layers.src.data(), stride);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, size.width, size.height, layers.dst.data(), stride);
  pixman_image_t* mask = nullptr;
  if (op.pixman_faded) {
    pixman_color_t alpha = {0, 0, 0, static_cast<uint16_t>(kFade * 0xFFFF / 256)};
    mask = pixman_image_create_solid_fill(&alpha);
  }
  for (auto _ : state) {
    pixman_image_composite32(op.pixman_op, src, mask, dst, 0, 0, 0, 0, 0, 0, size.width,
                             size.height);
    benchmark::ClobberMemory();
  }
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  SetRate(state, size);
}

void Memcpy(benchmark::State& state, const Size& size) {
  Layers layers(size);
  const size_t row_bytes = size.width * 4;
  for (auto _ : state) {
    auto* dst = reinterpret_cast<uint8_t*>(layers.dst.data());
    auto* src = reinterpret_cast<const uint8_t*>(layers.src.data());
    for (int y = 0; y < size.height; ++y)
      std::memcpy(dst + y * row_bytes, src + y * row_bytes, row_bytes);
    benchmark::ClobberMemory();
  }
  SetRate(state, size);
}

// The bottom layer of a composition without an opaque cover, as one band of the composition job
// does it: all its rows cleared and then alpha blended (as before), or written onto the cleared
// rows in one pass.
void ClearedBottom(benchmark::State& state, const Size& size, bool onto_clear) {
  Layers layers(size);
  const size_t row_bytes = size.width * 4;
  const BlendKernel& kernel = BlendKernelTable[1][kBlendNormal][1];
  for (auto _ : state) {
    auto* dst = reinterpret_cast<uint8_t*>(layers.dst.data());
    auto* src = reinterpret_cast<const uint8_t*>(layers.src.data());
    if (!onto_clear) {
      for (int y = 0; y < size.height; ++y) RowZero(dst + y * row_bytes, row_bytes);
    }
    const LayerKernel blend = onto_clear ? kernel.onto_clear : kernel.layer;
    for (int y = 0; y < size.height; ++y)
      blend(dst + y * row_bytes, src + y * row_bytes, 256, row_bytes);
    benchmark::ClobberMemory();
  }
  SetRate(state, size);
}

std::string Name(const char* operation, const char* who, const Size& size) {
  return std::string("blend/") + operation + "/" + who + "/" + size.Name();
}

bool registered = [] {
  for (const Size& size : kSizes) {
    for (const Operation& op : kOperations) {
      // The small sprite only for the first operations, to keep the run short.
      if (&size != &kSizes[0] && &op - kOperations >= kSmallSpriteOperations) continue;
      benchmark::RegisterBenchmark(Name(op.name, "ours", size).c_str(), Ours, op, size);
      if (op.pixman_has_it)
        benchmark::RegisterBenchmark(Name(op.name, "pixman", size).c_str(), Pixman, op, size);
    }
    benchmark::RegisterBenchmark(Name("copy", "memcpy", size).c_str(), Memcpy, size);
    if (&size == &kSizes[0]) {
      benchmark::RegisterBenchmark(Name("clear_then_alpha", "ours", size).c_str(), ClearedBottom,
                                   size, false);
      benchmark::RegisterBenchmark(Name("alpha_onto_clear", "ours", size).c_str(), ClearedBottom,
                                   size, true);
    }
  }
  return true;
}();

double Rate(const BenchCounters& results, const std::string& name) {
  return BenchCounter(results, name, "Mpx/s");
}

void PrintRatios(const BenchCounters& results) {
  bool header = false;
  for (const Size& size : kSizes) {
    double copy = Rate(results, Name("copy", "memcpy", size));
    double anchor = Rate(results, Name(kAnchor, "ours", size));
    double sse2_anchor = Rate(results, Name(kSse2Anchor, "ours", size));
    for (const Operation& op : kOperations) {
      double ours = Rate(results, Name(op.name, "ours", size));
      double pixman = Rate(results, Name(op.name, "pixman", size));
      if (ours == 0) continue;
      if (!header) {
        std::printf("\n%-24s %10s %10s %10s %12s %12s %12s %12s\n", "blend (Mpx/s)", "ours",
                    "pixman", "memcpy", "ours/pixman", "ours/memcpy", "ours/normal", "ours/sse2");
        header = true;
      }
      std::printf("%-24s %10.0f %10.0f %10.0f %12.2f %12.2f %12.2f %12.2f\n",
                  (std::string(op.name) + " " + size.Name()).c_str(), ours, pixman, copy,
                  pixman > 0 ? ours / pixman : 0.0, copy > 0 ? ours / copy : 0.0,
                  anchor > 0 ? ours / anchor : 0.0, sse2_anchor > 0 ? ours / sse2_anchor : 0.0);
    }
  }
  const double cleared = Rate(results, Name("clear_then_alpha", "ours", kSizes[0]));
  const double onto = Rate(results, Name("alpha_onto_clear", "ours", kSizes[0]));
  if (cleared > 0 && onto > 0) {
    std::printf(
        "bottom layer over a clear %s: clear then blend %.0f, onto the clear %.0f Mpx/s,"
        " %.2fx\n",
        kSizes[0].Name().c_str(), cleared, onto, onto / cleared);
  }
}

bool summary_added = AddBenchSummary(PrintRatios);

}  // namespace
}  // namespace qv
