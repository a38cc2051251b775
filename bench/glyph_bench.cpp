// Message text throughput in characters per second: measuring a character (rendering it with the
// headless twin's synthetic rasteriser into the slot's bitmap) and blitting it into a layer, at two
// sizes, plain and with a drop shadow (three blits), beside the plain alpha blend of the same
// glyph boxes and beside measuring alone. The figures show what the glyph path costs over a blend
// of its boxes; the rasteriser under Wine is GDI and costs differently.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_summary.h"
#include "foundation/object_tree.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/row_ops.h"
#include "text/fonts.h"
#include "text/glyph_draw.h"

namespace qv {
namespace {

struct Case {
  uint32_t size;
  uint32_t edge;
  std::string Name() const { return "s" + std::to_string(size) + "_edge" + std::to_string(edge); }
  int Boxes() const { return edge > 10 ? 3 : edge > 0 ? 9 : 1; }
};
constexpr Case kCases[] = {{20, 0}, {20, 12}, {40, 0}, {40, 12}};

constexpr int32_t kLayerWidth = 640;
constexpr int32_t kLayerHeight = 480;
// A line of two-byte characters, so that each one is rendered anew.
const char* const kText = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";

struct TextLayer {
  std::vector<uint8_t> pixels;
  ImagePayload payload{};
  ObjectNode node{};
  TextLayer() : pixels(static_cast<size_t>(kLayerWidth) * (kLayerHeight + 1) * 4 + 4) {
    std::mt19937 rng(7);
    for (uint8_t& byte : pixels) byte = static_cast<uint8_t>(rng());
    payload.width = kLayerWidth;
    payload.height = kLayerHeight;
    payload.pixels = pixels.data();
    node.payload = &payload;
  }
};

// Walks the text and the layer as a message window does: left to right, line by line.
struct Pen {
  size_t text_pos = 0;
  int32_t x = 16, y = 16;
  const char* Next(uint32_t size) {
    const char* character = kText + text_pos;
    text_pos += 2;
    if (kText[text_pos] == '\0') text_pos = 0;
    x += static_cast<int32_t>(size);
    if (x + 2 * static_cast<int32_t>(size) + 16 > kLayerWidth)
      x = 16, y += static_cast<int32_t>(size);
    if (y + 2 * static_cast<int32_t>(size) + 16 > kLayerHeight) y = 16;
    return character;
  }
};

void SetRate(benchmark::State& state) {
  state.counters["chars/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void Prepare() {
  InitFontCatalogue();
  SelectFontByName("ＭＳ Ｐゴシック");
}

void MeasureAndBlit(benchmark::State& state, Case c) {
  Prepare();
  TextLayer layer;
  Pen pen;
  const GlyphStyle style{.colour = 0xFFFFFF,
                         .second_colour = 0x8080FF,
                         .gradient_mode = 1,
                         .size = c.size,
                         .line_height = c.size,
                         .antialias = 1,
                         .blend = 1};
  for (auto _ : state) {
    const char* character = pen.Next(c.size);
    benchmark::DoNotOptimize(DrawGlyph(character, style, c.edge, pen.x, pen.y, &layer.node));
  }
  SetRate(state);
}

void MeasureOnly(benchmark::State& state, Case c) {
  Prepare();
  Pen pen;
  int32_t width = 0, height = 0;
  for (auto _ : state) {
    MeasureText(pen.Next(c.size), c.size, c.size, 0, 1, &width, &height);
    benchmark::DoNotOptimize(width);
  }
  SetRate(state);
}

// The same boxes (s x s, once or three times for the shadow) blended from a glyph-sized source.
void AlphaBlendBoxes(benchmark::State& state, Case c) {
  TextLayer layer;
  std::vector<uint8_t> glyph(static_cast<size_t>(c.size) * c.size * 4 + 4);
  std::mt19937 rng(9);
  for (uint8_t& byte : glyph) byte = static_cast<uint8_t>(rng());
  Pen pen;
  const size_t row_bytes = c.size * 4;
  for (auto _ : state) {
    pen.Next(c.size);
    for (int box = 0; box < c.Boxes(); ++box) {
      uint8_t* origin =
          layer.pixels.data() + (static_cast<size_t>(pen.y + box) * kLayerWidth + pen.x) * 4;
      for (uint32_t r = 0; r < c.size; ++r)
        RowAlphaBlend(origin + r * kLayerWidth * 4, glyph.data() + r * row_bytes, row_bytes);
    }
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

// The blit alone: one character measured once, then its glyph laid over the layer again and again
// along the pen's path, over the random layer or over an empty one (text on a layer of its own).
void BlitOnly(benchmark::State& state, Case c, bool empty_layer) {
  Prepare();
  TextLayer layer;
  if (empty_layer) std::fill(layer.pixels.begin(), layer.pixels.end(), 0);
  Pen pen;
  int32_t width = 0, height = 0;
  MeasureText(pen.Next(c.size), c.size, c.size, 0, 1, &width, &height);
  for (auto _ : state) {
    pen.Next(c.size);
    BlitGlyphGradient(0xFFFFFF, 0x8080FF, 1, 0, c.size, c.size, pen.x, pen.y, 1, &layer.node);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

std::string Name(const char* what, const Case& c) {
  return std::string("glyph/") + what + "/" + c.Name();
}

bool registered = [] {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark(Name("measure_blit", c).c_str(), MeasureAndBlit, c);
    benchmark::RegisterBenchmark(Name("measure", c).c_str(), MeasureOnly, c);
    benchmark::RegisterBenchmark(Name("alpha_blend", c).c_str(), AlphaBlendBoxes, c);
    if (c.edge == 0) {
      benchmark::RegisterBenchmark(Name("blit", c).c_str(), BlitOnly, c, false);
      benchmark::RegisterBenchmark(Name("blit_empty", c).c_str(), BlitOnly, c, true);
    }
  }
  return true;
}();

double Rate(const BenchCounters& results, const std::string& name) {
  return BenchCounter(results, name, "chars/s");
}

void PrintRatios(const BenchCounters& results) {
  bool header = false;
  for (const Case& c : kCases) {
    const double glyph = Rate(results, Name("measure_blit", c));
    const double measure = Rate(results, Name("measure", c));
    const double blend = Rate(results, Name("alpha_blend", c));
    if (glyph == 0) continue;
    if (!header) {
      std::printf("\n%-16s %14s %14s %14s %14s\n", "glyph (chars/s)", "measure+blit", "measure",
                  "alpha_blend", "glyph/blend");
      header = true;
    }
    std::printf("%-16s %14.0f %14.0f %14.0f %14.3f\n", c.Name().c_str(), glyph, measure, blend,
                blend > 0 ? glyph / blend : 0.0);
  }
  for (const Case& c : kCases) {
    const double blit = Rate(results, Name("blit", c));
    const double empty = Rate(results, Name("blit_empty", c));
    const double blend = Rate(results, Name("alpha_blend", c));
    if (blit == 0 || blend == 0) continue;
    std::printf(
        "%-16s blit alone %.0f/s (%.3f of the alpha blend), onto an empty layer %.0f/s "
        "(%.3f)\n",
        c.Name().c_str(), blit, blit / blend, empty, empty / blend);
  }
}

bool summary_added = AddBenchSummary(PrintRatios);

}  // namespace
}  // namespace qv
