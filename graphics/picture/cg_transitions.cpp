// The two-picture transitions: the mix (a cross-fade of T and S1 at one level) and the wipe through
// a rule picture (each pixel of S2 says, by its blue byte, how far the change from T to S1 has come
// there). Both write into a third picture at a position and read T, S1 and S2 at T's coordinates,
// each picture with its own width; they write only where every picture they read has pixels.
#include <algorithm>
#include <array>
#include <cstdint>

#include <emmintrin.h>

#include "graphics/compositor.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/picture/cg_effects.h"
#include "graphics/picture/cg_effects_internal.h"

namespace qv {
namespace {

// The compositor's table keeps its sums in 32 bits; beyond this softness they would overflow, and
// the same weights are taken in 64 bits instead. Weights below 2 all show S1, so they are floored
// at 0 there.
constexpr int32_t kLargestTableSoftness = 16384;

void FillRuleWeights(int32_t* table, int32_t t, int32_t softness) {
  if (softness >= -kLargestTableSoftness && softness <= kLargestTableSoftness) {
    BuildRuleTable(table, t, softness, 256);
    return;
  }
  int64_t s = softness;
  for (int64_t i = 0; i < 256; ++i) {
    int64_t weight = std::min<int64_t>(255, ((i * s) >> 1) + (s >> 1) * t - 128 * s + t) + 1;
    table[i] = static_cast<int32_t>(std::max<int64_t>(weight, 0));
  }
}

}  // namespace

int32_t BlitCgMasked(ObjectNode* picture, ObjectNode* second, ObjectNode* third, int32_t x,
                     int32_t y, int32_t, int32_t, int32_t level, uint8_t) {
  const ImagePayload* from = PayloadOf(picture);
  const ImagePayload* to = PayloadOf(second);
  ImagePayload* dest = PayloadOf(third);
  if (!from || !dest) return 0;
  dest->has_alpha = 1;
  // A negative level mixes like level 0 rather than extrapolating beyond T.
  int32_t op = std::clamp(level, 0, 255) + 1;
  return ForPlacedRows<2>(dest, *from, {from, to}, x, y,
                          [op](uint8_t* d, const std::array<const uint8_t*, 2>& s, size_t bytes) {
                            RowMix(d, s[0], s[1], op, bytes);
                          });
}

void RuleTransitionRow(const uint8_t* picture_row, const uint8_t* second_row,
                       const uint8_t* rule_row, uint8_t* destination_row, const int32_t* rule_table,
                       size_t length) {
  // b - (((b - a) w) >> 8) with an arithmetic shift is (b (256 - w) + a w + 255) >> 8, whose terms
  // are never negative and never pass 65535: two pixels fit in 16-bit lanes. A weight below 2,
  // which shows S1, is the weight 0 there.
  auto weight = [rule_table](uint8_t level) -> int16_t {
    int32_t w = rule_table[level];
    return static_cast<int16_t>(w < 2 ? 0 : std::min(w, 256));
  };
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  const __m128i round = _mm_set1_epi16(255);
  auto mix = [&](__m128i a, __m128i b, __m128i w) {
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(b, _mm_sub_epi16(full, w)), _mm_mullo_epi16(a, w));
    return _mm_srli_epi16(_mm_add_epi16(sum, round), 8);
  };
  size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    int16_t w0 = weight(rule_row[i]), w1 = weight(rule_row[i + 4]);
    int16_t w2 = weight(rule_row[i + 8]), w3 = weight(rule_row[i + 12]);
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picture_row + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second_row + i));
    __m128i low = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                      _mm_set_epi16(w1, w1, w1, w1, w0, w0, w0, w0));
    __m128i high = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                       _mm_set_epi16(w3, w3, w3, w3, w2, w2, w2, w2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination_row + i), _mm_packus_epi16(low, high));
  }
  for (; i + 4 <= length; i += 4) {
    int32_t w = weight(rule_row[i]);
    for (size_t c = i; c < i + 4; ++c)
      destination_row[c] =
          static_cast<uint8_t>((second_row[c] * (256 - w) + picture_row[c] * w + 255) >> 8);
  }
}

int32_t RuleTransitionCg(ObjectNode* picture, ObjectNode* second, ObjectNode* rule,
                         ObjectNode* destination, int32_t x, int32_t y, int32_t, int32_t,
                         int32_t progress, int32_t softness, uint8_t) {
  const ImagePayload* from = PayloadOf(picture);
  const ImagePayload* to = PayloadOf(second);
  const ImagePayload* mask = PayloadOf(rule);
  ImagePayload* dest = PayloadOf(destination);
  if (!from || !dest) return 0;
  dest->has_alpha = 1;
  int32_t t = 256 - std::clamp(progress, 0, 255);
  if (t == 256)
    return ForPlacedRows<1>(dest, *from, {from}, x, y,
                            [](uint8_t* d, const std::array<const uint8_t*, 1>& s, size_t bytes) {
                              RowCopy(d, s[0], bytes);
                            });
  if (t <= 1)
    return ForPlacedRows<2>(dest, *from, {from, to}, x, y,
                            [](uint8_t* d, const std::array<const uint8_t*, 2>& s, size_t bytes) {
                              RowCopy(d, s[1], bytes);
                            });
  int32_t table[256];
  FillRuleWeights(table, t, softness);
  return ForPlacedRows<3>(
      dest, *from, {from, to, mask}, x, y,
      [&table](uint8_t* d, const std::array<const uint8_t*, 3>& s, size_t bytes) {
        RuleTransitionRow(s[0], s[1], s[2], d, table, bytes);
      });
}

}  // namespace qv
