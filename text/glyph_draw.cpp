// Glyph drawing: the character is measured (which renders it into the current slot's bitmap),
// then blitted once, nine times or three times, sampling the bitmap row by row with the gradient
// colours interpolated over the box.
#include "text/glyph_draw.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/image_payload.h"
#include "text/fonts.h"

namespace qv {
namespace {

struct Rgb {
  int32_t b, g, r;
};

Rgb Channels(uint32_t colour) {
  return {static_cast<int32_t>(colour & 0xFF), static_cast<int32_t>((colour >> 8) & 0xFF),
          static_cast<int32_t>((colour >> 16) & 0xFF)};
}

uint32_t Pack(const Rgb& c) {
  return static_cast<uint32_t>(c.b) | static_cast<uint32_t>(c.g) << 8 |
         static_cast<uint32_t>(c.r) << 16;
}

// from + trunc((to - from) x step / steps) per channel; from itself over no steps.
Rgb Lerp(const Rgb& from, const Rgb& to, int64_t step, int64_t steps) {
  if (steps == 0) return from;
  auto one = [&](int32_t a, int32_t b) {
    return static_cast<int32_t>(a + static_cast<int64_t>(b - a) * step / steps);
  };
  return {one(from.b, to.b), one(from.g, to.g), one(from.r, to.r)};
}

// The corners of each mode for upright text, as (top-left, top-right, bottom-left, bottom-right)
// chosen from colour (0), second colour (1) and their midpoint (2).
constexpr uint8_t kModeCorners[9][4] = {
    {0, 0, 0, 0}, {0, 0, 1, 1}, {1, 1, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0},
    {0, 2, 2, 1}, {2, 0, 1, 2}, {1, 2, 2, 0}, {2, 1, 0, 2},
};
// For rotations 1..3, the mode whose corners a mode 1..8 takes.
constexpr uint8_t kRotatedMode[4][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8},
    {0, 3, 4, 2, 1, 8, 5, 6, 7},
    {0, 2, 1, 4, 3, 7, 8, 5, 6},
    {0, 4, 3, 1, 2, 6, 7, 8, 5},
};

// One blit: where the glyph box goes and what colours its corners have.
struct GlyphBox {
  uint8_t* pixels;
  int64_t picture_width;
  int64_t x, y;
  int32_t size;  // box columns before rotation
  int32_t rows;  // box rows before rotation
  uint8_t rotation;
  Rgb top_left, top_right, bottom_left, bottom_right;
  const GlyphSurface* glyph;
  int64_t row_divisor;
};

bool Fits(int64_t x, int64_t y, int64_t width, int64_t height, const ImagePayload& picture) {
  return x >= 0 && y >= 0 && x + width <= picture.width && y + height <= picture.height;
}

// False when there is nothing to draw: no picture, no glyph, a size without a glyph box, or a box
// reaching outside the picture.
bool PlanBox(GlyphBox* box, uint32_t colour, uint32_t second_colour, uint8_t gradient_mode,
             uint8_t rotation, uint32_t size, uint32_t line_height, int64_t x, int64_t y,
             ObjectNode* layer) {
  ImagePayload* picture = PayloadOf(layer);
  if (!picture) return false;
  picture->has_alpha = 1;
  const GlyphSurface& glyph = FontSlotAt(CurrentFontSlotIndex()).glyph;
  if (!picture->pixels || !glyph.bits) return false;
  if (size < kMinGlyphSize || size > kMaxGlyphSize || line_height == 0) return false;
  box->rotation = rotation > 3 ? 0 : rotation;
  if (!Fits(x, y, size, line_height, *picture)) return false;
  if ((box->rotation & 1) && !Fits(x, y, line_height, size, *picture)) return false;
  box->pixels = picture->pixels;
  box->picture_width = picture->width;
  box->x = x;
  box->y = y;
  box->size = static_cast<int32_t>(size);
  box->rows = static_cast<int32_t>(line_height);  // at most the picture's height
  const GlyphCorners corners =
      GlyphGradientCorners(gradient_mode, box->rotation, colour, second_colour);
  box->top_left = Channels(corners.top_left);
  box->top_right = Channels(corners.top_right);
  box->bottom_left = Channels(corners.bottom_left);
  box->bottom_right = Channels(corners.bottom_right);
  box->glyph = &glyph;
  // A line height far below the size gives a divisor of 0 (L = 1 at s = 256): the rows then
  // sample from the top, a whole block apart.
  box->row_divisor = std::max<int64_t>(1, 100 * static_cast<int64_t>(line_height) / size);
  return true;
}

// Steps a colour channel from a to b over n columns as a + trunc((b - a) x c / n) without a
// division per column: the magnitude advances by whole steps and a carried remainder.
struct ChannelRamp {
  int32_t base, sign, quotient = 0, remainder = 0, step, step_remainder, steps;
  ChannelRamp(int32_t a, int32_t b, int32_t n) : base(a), sign(b < a ? -1 : 1), steps(n) {
    const int32_t span = b < a ? a - b : b - a;
    step = n ? span / n : 0;
    step_remainder = n ? span % n : 0;
  }
  int32_t Value() const { return base + sign * quotient; }
  void Advance() {
    quotient += step;
    remainder += step_remainder;
    if (remainder >= steps && steps) {
      ++quotient;
      remainder -= steps;
    }
  }
};

// Calls begin_row(bitmap row) for each output row, then write_row(target, column_step, colours)
// with the row's first pixel, the step from one column's pixel to the next, and the gradient
// colours (0xRRGGBB) of its columns; the bitmap row is the first one the output row samples.
template <typename BeginRow, typename WriteRow>
void WalkBoxRows(const GlyphBox& box, int64_t row_scale, BeginRow begin_row, WriteRow write_row) {
  const int64_t stride = box.picture_width * 4;
  int64_t origin_x = box.x, origin_y = box.y, column_step = 4, row_step = stride;
  switch (box.rotation) {
    case 1:  // columns run down, rows run left
      origin_x += box.rows - 1, column_step = stride, row_step = -4;
      break;
    case 2:  // upside down
      origin_x += box.size - 1, origin_y += box.rows - 1, column_step = -4, row_step = -stride;
      break;
    case 3:  // columns run up, rows run right
      origin_y += box.size - 1, column_step = -stride, row_step = 4;
      break;
  }
  uint8_t* const origin = box.pixels + origin_y * stride + origin_x * 4;
  uint32_t colours[kMaxGlyphSize];
  for (int32_t r = 0; r < box.rows; ++r) {
    begin_row(row_scale * r / box.row_divisor);
    const Rgb left = Lerp(box.top_left, box.bottom_left, r, box.rows - 1);
    const Rgb right = Lerp(box.top_right, box.bottom_right, r, box.rows - 1);
    if (Pack(left) == Pack(right)) {
      // A row of one colour: the plain colour, or a gradient running down or up.
      std::fill(colours, colours + box.size, Pack(left));
    } else {
      ChannelRamp b(left.b, right.b, box.size - 1), g(left.g, right.g, box.size - 1),
          red(left.r, right.r, box.size - 1);
      for (int32_t c = 0; c < box.size; ++c) {
        colours[c] = Pack(Rgb{b.Value(), g.Value(), red.Value()});
        b.Advance();
        g.Advance();
        red.Advance();
      }
    }
    write_row(origin + r * row_step, column_step, colours);
  }
}

// As WalkBoxRows, with write(target, colour, column) for each pixel of each row.
template <typename BeginRow, typename WritePixel>
void WalkBox(const GlyphBox& box, int64_t row_scale, BeginRow begin_row, WritePixel write) {
  WalkBoxRows(box, row_scale, begin_row,
              [&](uint8_t* target, int64_t column_step, const uint32_t* colours) {
                for (int32_t c = 0; c < box.size; ++c, target += column_step)
                  write(target, colours[c], c);
              });
}

// The alpha of each output column of a bitmap row: the grey level of the ink in its 4 x 4 block,
// four columns of the four rows from row (rows past the bitmap's end hold none). Each bitmap byte
// serves two columns; its two halves' ink is summed in a register over the rows, as high half x
// 256 + low half, each at most 16.
void BlockAlphas(const GlyphSurface& glyph, int64_t row, int32_t bytes, uint8_t* alphas) {
  const int32_t row_bytes = glyph.side / 8;
  const uint8_t* rows[4];
  int count = 0;
  for (int64_t y = row; y < row + 4 && y < glyph.side; ++y)
    rows[count++] = glyph.bits + y * row_bytes;
  for (int32_t i = 0; i < bytes; ++i) {
    uint32_t sum = 0;
    for (int k = 0; k < count; ++k) sum += NibbleInkTable[rows[k][i]];
    alphas[2 * i] = GreyLevelTable[sum >> 8];
    alphas[2 * i + 1] = GreyLevelTable[sum & 0xFF];
  }
}

// The bitmap row a non-antialiased output row samples, or null past the bitmap's end.
const uint8_t* BitmapRow(const GlyphSurface& glyph, int64_t row) {
  return row < glyph.side ? glyph.bits + row * (glyph.side / 8) : nullptr;
}

bool PixelInk(const uint8_t* bits, int32_t c) {
  return bits && (bits[c / 8] & (0x80 >> (c % 8))) == 0;
}

void Put(uint8_t* target, uint32_t colour, uint8_t alpha) {
  target[0] = static_cast<uint8_t>(colour);
  target[1] = static_cast<uint8_t>(colour >> 8);
  target[2] = static_cast<uint8_t>(colour >> 16);
  target[3] = alpha;
}

// Division by 1..256 of magnitudes up to 255 x 256 as a multiplication: floor(n x (2^32 / d + 1)
// / 2^32) equals floor(n / d) for every such n and d, and the blended blit would otherwise divide
// three times a pixel.
struct Reciprocals {
  uint64_t of[257] = {};
  constexpr Reciprocals() {
    for (uint64_t d = 1; d <= 256; ++d) of[d] = (uint64_t{1} << 32) / d + 1;
  }
};
constexpr Reciprocals kReciprocals;

// trunc(n / d) for |n| <= 255 x 256 and d in 1..256.
int32_t DivideTruncated(int32_t n, int32_t d) {
  const auto magnitude = static_cast<uint64_t>(n < 0 ? -n : n);
  const auto quotient = static_cast<int32_t>((magnitude * kReciprocals.of[d]) >> 32);
  return n < 0 ? -quotient : quotient;
}

// The glyph's pixel (0xAARRGGBB, alpha its coverage) laid over the target's.
void LayOver(uint8_t* target, uint32_t pixel) {
  const int32_t weight = static_cast<int32_t>(pixel >> 24) + 1;
  const int32_t old_alpha = target[3];
  const int32_t new_alpha = (old_alpha + weight - ((old_alpha * weight) >> 8) - 1) & 0xFF;
  for (int c = 0; c < 3; ++c) {
    const int32_t colour = static_cast<int32_t>((pixel >> (8 * c)) & 0xFF);
    target[c] = static_cast<uint8_t>(target[c] +
                                     DivideTruncated((colour - target[c]) * weight, new_alpha + 1));
  }
  target[3] = static_cast<uint8_t>(new_alpha);
}

#if defined(__SSE2__)
// With SSE2 four glyph pixels are laid over four target pixels at a time, each pixel in a register
// of its own as 32-bit lanes blue, green, red, alpha. The quotient (colour - d) x weight / (new
// alpha + 1) is made in single precision: its numerator (at most 255 x 256 in size) and
// denominator are exact there, and a correctly rounded quotient below 65536 that is not whole lies
// at least 1 / denominator from the next whole number, far beyond its rounding error, so
// truncating it gives the integer quotient.

// Pixel kPixel of four, whose bytes are the low (pixels 0 and 2) or high half of d16 and s16:
// d + trunc((s - d) x weight / denominator) in its four 32-bit lanes.
template <int kPixel>
__m128i NewColours(__m128i d16, __m128i s16, __m128 weights, __m128 denominators) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i d = kPixel % 2 == 0 ? _mm_unpacklo_epi16(d16, zero) : _mm_unpackhi_epi16(d16, zero);
  const __m128i s = kPixel % 2 == 0 ? _mm_unpacklo_epi16(s16, zero) : _mm_unpackhi_epi16(s16, zero);
  const __m128 w = _mm_shuffle_ps(weights, weights, kPixel * 0x55);
  const __m128 den = _mm_shuffle_ps(denominators, denominators, kPixel * 0x55);
  const __m128 numerator = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(s, d)), w);
  return _mm_add_epi32(d, _mm_cvttps_epi32(_mm_div_ps(numerator, den)));
}

// The four glyph pixels at pixels laid over the four target pixels at target.
void LayOverFour(uint8_t* target, const uint32_t* pixels) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i d8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target));
  const __m128i s8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  // Bit k (of 0..15) of a mask is byte k's top bit; alpha bytes are bits 3, 7, 11 and 15.
  const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  constexpr int kAlphaBits = 0x8888;
  const int target_clear = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(d8, alpha_bytes), zero));
  // Over an empty target the rule gives the glyph's pixel itself (new alpha = weight - 1, and the
  // quotient is colour - d); over an opaque one no ink leaves the pixel (new alpha 255, and
  // |colour - d| / 256 truncates to 0). Empty targets are common: text on its own layer.
  if ((target_clear & kAlphaBits) == kAlphaBits) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), s8);
    return;
  }
  const int target_opaque = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(d8, alpha_bytes), d8));
  const int no_ink = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(s8, alpha_bytes), zero));
  if ((target_opaque & no_ink & kAlphaBits) == kAlphaBits) return;
  // One lane per pixel: weight = glyph alpha + 1, the target's alpha, and the new alpha.
  const __m128i weight = _mm_add_epi32(_mm_srli_epi32(s8, 24), _mm_set1_epi32(1));
  const __m128i old_alpha = _mm_srli_epi32(d8, 24);
  // Both factors and their product fit the low 16 bits of each lane.
  const __m128i product = _mm_srli_epi32(_mm_mullo_epi16(old_alpha, weight), 8);
  const __m128i new_alpha = _mm_and_si128(
      _mm_sub_epi32(_mm_add_epi32(old_alpha, weight), _mm_add_epi32(product, _mm_set1_epi32(1))),
      _mm_set1_epi32(0xFF));
  const __m128 weights = _mm_cvtepi32_ps(weight);
  const __m128 denominators = _mm_cvtepi32_ps(_mm_add_epi32(new_alpha, _mm_set1_epi32(1)));
  const __m128i d16[2] = {_mm_unpacklo_epi8(d8, zero), _mm_unpackhi_epi8(d8, zero)};
  const __m128i s16[2] = {_mm_unpacklo_epi8(s8, zero), _mm_unpackhi_epi8(s8, zero)};
  const __m128i out16[2] = {_mm_packs_epi32(NewColours<0>(d16[0], s16[0], weights, denominators),
                                            NewColours<1>(d16[0], s16[0], weights, denominators)),
                            _mm_packs_epi32(NewColours<2>(d16[1], s16[1], weights, denominators),
                                            NewColours<3>(d16[1], s16[1], weights, denominators))};
  const __m128i colours = _mm_packus_epi16(out16[0], out16[1]);
  const __m128i out =
      _mm_or_si128(_mm_andnot_si128(alpha_bytes, colours), _mm_slli_epi32(new_alpha, 24));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(target), out);
}
#endif

}  // namespace

void LayGlyphPixelsOver(uint8_t* target, const uint32_t* pixels, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4) LayOverFour(target + 4 * i, pixels + i);
#endif
  for (; i < count; ++i) LayOver(target + 4 * i, pixels[i]);
}

GlyphCorners GlyphGradientCorners(uint8_t gradient_mode, uint8_t rotation, uint32_t colour,
                                  uint32_t second_colour) {
  const Rgb c1 = Channels(colour);
  const Rgb c2 = Channels(second_colour == kNoSecondColour ? colour : second_colour);
  const Rgb choices[3] = {c1, c2, Lerp(c1, c2, 1, 2)};
  const uint8_t mode =
      gradient_mode > 8 ? 0 : kRotatedMode[rotation > 3 ? 0 : rotation][gradient_mode];
  const uint8_t* pick = kModeCorners[mode];
  return {Pack(choices[pick[0]]), Pack(choices[pick[1]]), Pack(choices[pick[2]]),
          Pack(choices[pick[3]])};
}

namespace {

// Antialiased: alpha from the 4 x 4 ink count, written (blend 0) or laid over the picture.
void BlitAntialiased(const GlyphBox& box, uint8_t blend) {
  const GlyphSurface& glyph = *box.glyph;
  uint8_t alphas[kMaxGlyphSize + 1];
  const int32_t bytes = (box.size + 1) / 2;
  auto begin_row = [&](int64_t row) { BlockAlphas(glyph, row, bytes, alphas); };
  if (blend == 0) {
    WalkBox(box, 400, begin_row, [&](uint8_t* target, uint32_t colour, int32_t column) {
      Put(target, colour, alphas[column]);
    });
    return;
  }
  // Rows that run along the picture's rows, left or right, are laid over as one run of pixels in
  // memory order; the turned ones pixel by pixel.
  uint32_t pixels[kMaxGlyphSize];
  const int32_t last = box.size - 1;
  WalkBoxRows(
      box, 400, begin_row, [&](uint8_t* target, int64_t column_step, const uint32_t* colours) {
        auto pixel = [&](int32_t c) { return colours[c] | static_cast<uint32_t>(alphas[c]) << 24; };
        if (column_step == 4) {
          for (int32_t c = 0; c <= last; ++c) pixels[c] = pixel(c);
          LayGlyphPixelsOver(target, pixels, box.size);
        } else if (column_step == -4) {
          for (int32_t c = 0; c <= last; ++c) pixels[last - c] = pixel(c);
          LayGlyphPixelsOver(target - 4 * last, pixels, box.size);
        } else {
          for (int32_t c = 0; c <= last; ++c) LayOver(target + c * column_step, pixel(c));
        }
      });
}

// Not antialiased: opaque ink; the paper opaque black (blend 0) or left alone.
void BlitAliased(const GlyphBox& box, uint8_t blend) {
  const GlyphSurface& glyph = *box.glyph;
  const uint8_t* bits = nullptr;
  auto begin_row = [&](int64_t row) { bits = BitmapRow(glyph, row); };
  WalkBox(box, 100, begin_row, [&](uint8_t* target, uint32_t colour, int32_t column) {
    if (PixelInk(bits, column))
      Put(target, colour, 255);
    else if (blend == 0)
      Put(target, 0, 255);
  });
}

void BlitGlyph(bool antialiased, uint32_t colour, uint32_t second_colour, uint8_t gradient_mode,
               uint8_t rotation, uint32_t size, uint32_t line_height, int64_t x, int64_t y,
               uint8_t blend, ObjectNode* layer) {
  GlyphBox box;
  if (!PlanBox(&box, colour, second_colour, gradient_mode, rotation, size, line_height, x, y,
               layer))
    return;
  if (antialiased)
    BlitAntialiased(box, blend);
  else
    BlitAliased(box, blend);
}

}  // namespace

void BlitGlyphGradient(uint32_t colour, uint32_t second_colour, uint8_t gradient_mode,
                       uint8_t rotation, uint32_t size, uint32_t line_height, int64_t x, int64_t y,
                       uint8_t blend, ObjectNode* layer) {
  BlitGlyph(true, colour, second_colour, gradient_mode, rotation, size, line_height, x, y, blend,
            layer);
}

void BlitGlyphAliased(uint32_t colour, uint32_t second_colour, uint8_t gradient_mode,
                      uint8_t rotation, uint32_t size, uint32_t line_height, int64_t x, int64_t y,
                      uint8_t blend, ObjectNode* layer) {
  BlitGlyph(false, colour, second_colour, gradient_mode, rotation, size, line_height, x, y, blend,
            layer);
}

int32_t DrawGlyph(const char* character, const GlyphStyle& style, uint32_t edge, int32_t x,
                  int32_t y, ObjectNode* layer) {
  int32_t width = 0;
  int32_t height = 0;
  MeasureText(character, style.size, style.line_height, style.bold, style.antialias, &width,
              &height);
  auto at = [&](int64_t dx, int64_t dy) {
    BlitGlyph(style.antialias == 1, style.colour, style.second_colour, style.gradient_mode,
              style.rotation, style.size, style.line_height, x + dx, y + dy, style.blend, layer);
  };
  if (edge == 0) {
    at(0, 0);
  } else if (edge <= 10) {
    const int64_t e = edge;
    for (int64_t dx : {e, int64_t{0}, -e})
      for (int64_t dy : {-e, int64_t{0}, e}) at(dx, dy);
  } else {
    const int64_t k = static_cast<int64_t>(edge) - 10;
    at(k, 0);
    at(0, k);
    at(k, k);
  }
  return width;
}

}  // namespace qv
