// Changing a picture's canvas: trimming it to the box of its visible pixels, and growing or
// cutting it by margins. Both write the result into T or, when a source is named, into S1; the
// result's size comes from script values or from the pixels, so it is computed in 64 bits and
// checked before a buffer is made.
#include <algorithm>
#include <cstdint>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/compositor.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/picture/cg_effects.h"
#include "graphics/picture/cg_effects_internal.h"

namespace qv {
namespace {

// Which found edges a trim keeps; an edge not kept is the picture's own.
constexpr uint8_t kKeepRight = 1;
constexpr uint8_t kKeepLeft = 2;
constexpr uint8_t kKeepBottom = 4;
constexpr uint8_t kKeepTop = 8;

// New canvas area: grey, fully transparent.
constexpr uint32_t kCanvasFill = 0x00808080u;

struct PixelBox {
  int64_t left = -1, top = -1, right = -1, bottom = -1;
};

PixelBox VisibleBox(const ImagePayload& picture) {
  PixelBox box;
  for (int64_t y = 0; y < picture.height; ++y) {
    const uint8_t* row = PixelAddress(picture.pixels, picture.width, 0, y);
    for (int64_t x = 0; x < picture.width; ++x) {
      if (row[x * 4 + 3] == 0) continue;
      if (box.left < 0) box = {x, y, x, y};
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.bottom = y;
    }
  }
  return box;
}

// A new buffer for a canvas of the given size, or null after reporting: wider than the limit
// (AllocCgBuffer's box and 100010), taller than any picture the engine holds or no memory (104030).
uint8_t* NewCanvas(int64_t width, int64_t height) {
  if (width > kMaxImageWidth)
    return AllocCgBuffer(nullptr, static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)),
                         static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)), nullptr);
  if (height > kMaxImageHeight) {
    ReportErrorF(kErrFileNoMemory, true, {""});
    return nullptr;
  }
  return AllocCgBuffer(nullptr, static_cast<int32_t>(width), static_cast<int32_t>(height), nullptr);
}

// The object a canvas change writes (S1 when named, else T), marked dirty; null when there is
// nothing to do (an object without payload, or T without pixels).
ObjectNode* CanvasResult(ObjectNode* picture, ObjectNode* second, uint8_t n) {
  ObjectNode* node = n >= 1 ? second : picture;
  if (!PayloadOf(picture) || !PayloadOf(node)) return nullptr;
  MarkLayerDirty(node);
  return HasPixels(PayloadOf(picture)) ? node : nullptr;
}

}  // namespace

int32_t TrimCg(ObjectNode* picture, ObjectNode* second, uint8_t n, uint8_t sides) {
  ObjectNode* result_node = CanvasResult(picture, second, n);
  if (!result_node) return 0;
  const ImagePayload* source = PayloadOf(picture);
  ImagePayload* result = PayloadOf(result_node);

  PixelBox found = VisibleBox(*source);
  // Nothing visible leaves no box to keep an edge of: the pictures stay as they are.
  if (found.left < 0 && (sides & (kKeepLeft | kKeepRight | kKeepTop | kKeepBottom))) return 0;
  int64_t left = (sides & kKeepLeft) ? found.left : 0;
  int64_t right = (sides & kKeepRight) ? found.right : source->width - 1;
  int64_t top = (sides & kKeepTop) ? found.top : 0;
  int64_t bottom = (sides & kKeepBottom) ? found.bottom : source->height - 1;
  auto width = static_cast<int32_t>(right - left + 1);
  auto height = static_cast<int32_t>(bottom - top + 1);

  uint8_t has_alpha = source->has_alpha;
  bool in_place = n >= 1 && result->pixels && result->width == width && result->height == height;
  // A result sharing T's buffer at T's own size is T's box already.
  if (in_place && result->pixels == source->pixels) {
    result->has_alpha = has_alpha;
    return 0;
  }
  uint8_t* out = in_place ? result->pixels : AllocCgBuffer(nullptr, width, height, nullptr);
  if (!out) return -1;
  for (int64_t r = 0; r < height; ++r)
    RowCopy(PixelAddress(out, width, 0, r),
            PixelAddress(source->pixels, source->width, left, top + r),
            static_cast<size_t>(width) * 4);
  result->has_alpha = has_alpha;
  if (!in_place) {
    ReplacePixels(result, out, width, height);
    MarkLayerDirty(result_node);
  }
  return 0;
}

int32_t ResizeCg(ObjectNode* picture, ObjectNode* second, uint8_t n, int32_t left, int32_t right,
                 int32_t top, int32_t bottom) {
  ObjectNode* result_node = CanvasResult(picture, second, n);
  if (!result_node) return 0;
  const ImagePayload* source = PayloadOf(picture);
  ImagePayload* result = PayloadOf(result_node);

  int64_t w = source->width;
  int64_t h = source->height;
  int64_t width = w + left + right;
  int64_t height = h + top + bottom;
  if (width < 1 || height < 1) {
    ErrorBox("", "リサイズ後のサイズが不正です。");
    return -1;
  }
  uint8_t* out = NewCanvas(width, height);
  if (!out) return -1;
  RowFill32(out, static_cast<size_t>(width * height * 4), kCanvasFill);
  uint8_t has_alpha = left > 0 || right > 0 || top > 0 || bottom > 0 ? 1 : source->has_alpha;

  // The part of T at (left, top) that falls inside the new canvas.
  int64_t first_x = std::max<int64_t>(left, 0);
  int64_t last_x = std::min(width, left + w);
  int64_t first_y = std::max<int64_t>(top, 0);
  int64_t last_y = std::min(height, top + h);
  for (int64_t y = first_y; y < last_y && first_x < last_x; ++y)
    RowCopy(PixelAddress(out, width, first_x, y),
            PixelAddress(source->pixels, w, first_x - left, y - top),
            static_cast<size_t>((last_x - first_x) * 4));

  ReplacePixels(result, out, static_cast<int32_t>(width), static_cast<int32_t>(height));
  result->has_alpha = has_alpha;
  MarkLayerDirty(result_node);
  return 0;
}

}  // namespace qv
