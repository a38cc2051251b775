// The two-picture transitions: the mix (a cross-fade of T and S1 at one level) and the wipe through
// a rule picture (each pixel of S2 says, by its blue byte, how far the change from T to S1 has come
// there). Both write into a third picture at a position and read T, S1 and S2 at T's coordinates,
// each picture with its own width; they write only where every picture they read has pixels.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "graphics/cg_effects.h"
#include "graphics/cg_effects_internal.h"
#include "graphics/compositor.h"
#include "graphics/row_ops.h"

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
  for (size_t i = 0; i + 4 <= length; i += 4) {
    int32_t weight = rule_table[rule_row[i]];
    if (weight < 2) {
      std::memcpy(destination_row + i, second_row + i, 4);
      continue;
    }
    for (size_t c = i; c < i + 4; ++c) {
      int32_t a = picture_row[c];
      int32_t b = second_row[c];
      destination_row[c] = static_cast<uint8_t>(b - (((b - a) * weight) >> 8));
    }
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
