// Rotation of a picture about its centre within its own size. Each result pixel takes the source
// pixel that the inverse rotation, in 16.16 fixed point, lands on. Along one result row the source
// position moves by a constant step, so the pixels whose source lies inside the picture form one
// run; it is found exactly with integer division, the row is walked only over it, and nothing
// outside the source picture is ever read.
#include <cstdint>
#include <cstring>

#include "foundation/portable_math.h"
#include "graphics/compositor.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/picture/cg_effects.h"
#include "graphics/picture/cg_effects_internal.h"

namespace qv {
namespace {

constexpr uint8_t kRotateClear = 11;  // pixels without a source become 0
constexpr uint8_t kRotateKeep = 12;   // pixels without a source keep what the buffer held

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows [*first, *last] to the x for which base + step x lies in 0..limit.
void NarrowRun(int64_t base, int64_t step, int64_t limit, int64_t* first, int64_t* last) {
  if (step == 0) {
    if (base < 0 || base > limit) *last = *first - 1;
    return;
  }
  int64_t low = step > 0 ? CeilDiv(-base, step) : CeilDiv(limit - base, step);
  int64_t high = step > 0 ? FloorDiv(limit - base, step) : FloorDiv(-base, step);
  if (low > *first) *first = low;
  if (high < *last) *last = high;
}

void CopyPixel(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 4); }

// Rotates the w x h picture `source` by `degrees` (0..359) into `out`. With clear_outside, every
// pixel whose source lies outside the picture becomes 0; otherwise those pixels are not written.
void RotatePixels(uint8_t* out, const uint8_t* source, int64_t w, int64_t h, int64_t degrees,
                  bool clear_outside) {
  if (degrees == 0) {
    if (out != source) RowCopy(out, source, static_cast<size_t>(w * h * 4));
    return;
  }
  if (degrees == 180) {
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x)
        CopyPixel(PixelAddress(out, w, x, y), PixelAddress(source, w, w - 1 - x, h - 1 - y));
    return;
  }
  double theta = static_cast<double>(degrees) * 3.1415926535 / 180;
  auto c = static_cast<int64_t>(65536 * PortableCos(theta));
  auto s = static_cast<int64_t>(65536 * PortableSin(theta));
  int64_t cx = w / 2;
  int64_t cy = h / 2;
  for (int64_t y = 0; y < h; ++y) {
    uint8_t* row = PixelAddress(out, w, 0, y);
    // Source position of result pixel (0, y); each step right adds (c, s).
    int64_t base_x = 65536 * cx - c * cx - s * (y - cy);
    int64_t base_y = 65536 * cy - s * cx + c * (y - cy);
    int64_t first = 0;
    int64_t last = w - 1;
    NarrowRun(base_x, c, 65536 * w - 1, &first, &last);
    NarrowRun(base_y, s, 65536 * h - 1, &first, &last);
    if (first > last) {
      if (clear_outside) RowZero(row, static_cast<size_t>(w * 4));
      continue;
    }
    if (clear_outside) {
      RowZero(row, static_cast<size_t>(first * 4));
      RowZero(row + (last + 1) * 4, static_cast<size_t>((w - 1 - last) * 4));
    }
    int64_t sx = base_x + c * first;
    int64_t sy = base_y + s * first;
    for (int64_t x = first; x <= last; ++x, sx += c, sy += s)
      CopyPixel(row + x * 4, PixelAddress(source, w, sx >> 16, sy >> 16));
  }
}

}  // namespace

int32_t RotateCg(ObjectNode* picture, ObjectNode* second, int32_t, int32_t, int32_t, int32_t,
                 int32_t angle, uint8_t n, uint8_t mode) {
  ImagePayload* source = PayloadOf(picture);
  ObjectNode* result_node = n >= 1 ? second : picture;
  ImagePayload* result = PayloadOf(result_node);
  if (!HasPixels(source) || !result || (mode != kRotateClear && mode != kRotateKeep)) return 0;

  int32_t w = source->width;
  int32_t h = source->height;
  int64_t degrees = (int64_t{angle} % 360 + 360) % 360;
  // At a quarter turn the rotated picture's edges run along whole columns, and mode 12 clears
  // beside them as mode 11 does.
  bool clear_outside = mode == kRotateClear || degrees == 90 || degrees == 270;
  // A second picture of the same shape is rotated into in place; one of the same pixel count but
  // another shape gets a new buffer, since its spare row would be too short for the new width.
  bool in_place = n >= 1 && result->pixels && result->width == w && result->height == h;
  uint8_t* out = in_place ? result->pixels : AllocCgBuffer(nullptr, w, h, nullptr);
  if (!out) return -1;
  SourcePixels pixels;
  if (!pixels.Take(*source, out)) return -1;  // only in place, so `out` is not ours to free
  if (!in_place && !clear_outside) RowZero(out, static_cast<size_t>(w) * h * 4);

  RotatePixels(out, pixels.data(), w, h, degrees, clear_outside);
  uint8_t has_alpha = degrees % 180 == 0 ? source->has_alpha : 1;
  if (!in_place) ReplacePixels(result, out, w, h);
  result->has_alpha = has_alpha;
  MarkLayerDirty(result_node);
  return 0;
}

}  // namespace qv
