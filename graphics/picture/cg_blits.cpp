// Blits of a whole picture onto another at a position: the "over" composites and the differential
// copies. The placement is clipped to the destination once (ClipCgRect); the source is read from a
// copy when it shares the destination's buffer.
#include <array>
#include <cstdint>
#include <cstring>

#include "graphics/kernels/row_ops.h"
#include "graphics/picture/cg_effects.h"
#include "graphics/picture/cg_effects_internal.h"

namespace qv {
namespace {

// One clipped run on each axis: where a source of `size` placed at `at` lands in `limit`.
void ClipAxis(int64_t at, int64_t size, int64_t limit, int64_t* source, int64_t* dest,
              int64_t* length) {
  bool before = at < 0;
  bool beyond = at + size > limit;
  *source = before ? -at : 0;
  *dest = before ? 0 : at;
  if (before && beyond)
    *length = limit;
  else if (before)
    *length = size + at;
  else if (beyond)
    *length = limit - at;
  else
    *length = size;
}

// The rows of the whole source picture placed at (x, y) in the destination.
template <typename RowFn>
int32_t BlitRows(const ImagePayload& source, ImagePayload* dest, int32_t x, int32_t y, RowFn row) {
  return ForPlacedRows<1>(dest, source, {&source}, x, y,
                          [&](uint8_t* d, const std::array<const uint8_t*, 1>& s, size_t bytes) {
                            row(d, s[0], bytes);
                          });
}

// The differential copies: where the two pixels are equal (or differ), the destination pixel
// becomes the source's; elsewhere 0.
int32_t CopyWhere(ObjectNode* picture, ObjectNode* second, int32_t x, int32_t y, bool keep_equal) {
  ImagePayload* source = PayloadOf(picture);
  ImagePayload* dest = PayloadOf(second);
  if (!source || !dest) return 0;
  dest->has_alpha = 1;
  return BlitRows(*source, dest, x, y, [keep_equal](uint8_t* d, const uint8_t* s, size_t bytes) {
    for (size_t i = 0; i < bytes; i += 4) {
      bool equal = std::memcmp(d + i, s + i, 4) == 0;
      if (equal == keep_equal)
        std::memcpy(d + i, s + i, 4);
      else
        std::memset(d + i, 0, 4);
    }
  });
}

}  // namespace

CgClip ClipCgRect(const ImagePayload& destination, const ImagePayload& source, int64_t x,
                  int64_t y) {
  CgClip clip;
  ClipAxis(x, source.width, destination.width, &clip.source_x, &clip.dest_x, &clip.width);
  ClipAxis(y, source.height, destination.height, &clip.source_y, &clip.dest_y, &clip.height);
  return clip;
}

int32_t BlitCg(ObjectNode* picture, ObjectNode* second, int32_t x, int32_t y, int32_t, int32_t,
               uint8_t) {
  ImagePayload* source = PayloadOf(picture);
  ImagePayload* dest = PayloadOf(second);
  if (!source || !dest || source->opacity == 0) return 0;
  dest->has_alpha = 1;
  int32_t opacity = source->opacity;
  return BlitRows(*source, dest, x, y, [opacity](uint8_t* d, const uint8_t* s, size_t bytes) {
    if (opacity == 256)
      RowComposite(d, s, bytes);
    else
      RowCompositeOpacity(d, s, opacity, bytes);
  });
}

int32_t BlitCgBlend(ObjectNode* picture, ObjectNode* second, int32_t x, int32_t y, int32_t, int32_t,
                    uint8_t) {
  ImagePayload* source = PayloadOf(picture);
  ImagePayload* dest = PayloadOf(second);
  if (!source || !dest) return 0;
  dest->has_alpha = 1;
  int32_t opacity = source->opacity;
  int32_t fade = dest->opacity;
  return BlitRows(*source, dest, x, y, [=](uint8_t* d, const uint8_t* s, size_t bytes) {
    if (opacity == 256)
      RowCompositeFadeDest(d, s, fade, bytes);
    else
      RowCompositeFadeDestOpacity(d, s, fade, opacity, bytes);
  });
}

int32_t CopyCgDiff(ObjectNode* picture, ObjectNode* second, int32_t x, int32_t y, int32_t, int32_t,
                   uint8_t, uint8_t) {
  return CopyWhere(picture, second, x, y, false);
}

int32_t CopyCgDiff2(ObjectNode* picture, ObjectNode* second, int32_t x, int32_t y, int32_t, int32_t,
                    uint8_t, uint8_t) {
  return CopyWhere(picture, second, x, y, true);
}

}  // namespace qv
