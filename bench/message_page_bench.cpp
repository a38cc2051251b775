// A full page of message text at speed 0, as one frame shows it: the block appended, then laid out
// with the line-breaking rules and drawn glyph by glyph (measure and blit, with the headless twin's
// synthetic rasteriser) into a 640 x 480 layer, until the page is full. The figure to hold it
// against is a frame's 16.7 ms; at size 256 each glyph's bitmap is 1088 pixels square.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/object_tree.h"
#include "graphics/image_payload.h"
#include "text/fonts.h"
#include "text/glyph_draw.h"
#include "text/message_text.h"

namespace qv {
namespace {

constexpr int32_t kLayerWidth = 640;
constexpr int32_t kLayerHeight = 480;

int64_t gGlyphsDrawn = 0;

int32_t CountedGlyph(const char* character, const GlyphStyle& style, uint32_t edge, int32_t x,
                     int32_t y, ObjectNode* layer) {
  ++gGlyphsDrawn;
  return DrawGlyph(character, style, edge, x, y, layer);
}

void FullPage(benchmark::State& state, uint32_t size) {
  ResetEngineState();
  InitFontCatalogue();
  CreateMessageTextRecord();
  std::vector<uint8_t> pixels(static_cast<size_t>(kLayerWidth) * (kLayerHeight + 1) * 4 + 4);
  ImagePayload image{};
  image.width = kLayerWidth;
  image.height = kLayerHeight;
  image.pixels = pixels.data();
  ObjectNode layer{};
  layer.payload = &image;
  MessageTextRecord* r = gMessageText;
  r->text_layer = &layer;
  r->size = r->line_height = size;
  std::string text;
  while (text.size() < 1200)
    text += "吾輩は猫である。名前はまだ無い。「どこで生れたか」とんと見当がつかぬ！？";
  gMessageTextState.draw_glyph = CountedGlyph;
  gGlyphsDrawn = 0;
  for (auto _ : state) {
    r->block_done = 1;
    ResetMessageTextRecord();
    r->pen_x = r->pen_y = 0;
    AppendMessageText(text.data(), text.size(), false);
    AppendBlockEndBareOp(kOpBlockEnd);
    StepMessage();
  }
  state.counters["ms/page"] = benchmark::Counter(
      1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["glyphs/page"] =
      static_cast<double>(gGlyphsDrawn) / static_cast<double>(state.iterations());
  ResetEngineState();
}

bool registered = [] {
  for (uint32_t size : {20u, 40u, 256u})
    benchmark::RegisterBenchmark(("message/full_page/s" + std::to_string(size)).c_str(), FullPage,
                                 size);
  return true;
}();

}  // namespace
}  // namespace qv
