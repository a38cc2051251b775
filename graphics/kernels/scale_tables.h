// The position tables shared by the frame scalers, the picture scaler and the scaling jobs.
//
// A scaler computes one source position per destination column and per destination row once per
// call, fills these tables and then hands bands of rows to the workers, which only look positions
// up. What an entry holds depends on the scaler that filled it (whole-pixel offsets, 1/256-pixel
// positions, or byte offsets with the weight beside it); each scaler says so. Entries are offsets
// from the scaler's source origin taken modulo 2^32, so adding the origin back in 32-bit unsigned
// arithmetic gives the source coordinate exactly for every entry a scaler lets the jobs read.
//
// The tables belong to the one dispatcher running at a time (the frame thread); the workers read
// them only while that dispatcher waits.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// Entries per table: twice the widest picture plus its margin, since the two-samples-per-pixel
// job reads two column entries per output column. Destinations wider or taller than this are
// refused by the scalers (nothing is written) rather than overrun the tables.
inline constexpr int32_t kScaleTableSize = 16448;

extern std::array<uint32_t, kScaleTableSize> ScaleColumnTable;
extern std::array<uint32_t, kScaleTableSize> ScaleRowTable;
// One 16-bit weight repeated in the four lanes of each entry.
extern std::array<uint64_t, kScaleTableSize> ScaleColumnWeights;

// Sharpens the horizontal weight of bilinear scaling: trunc(1.25 x (i - 128) + 128), clamped to
// 0..255, so weights near either end snap to the nearer pixel and the middle keeps its slope.
constexpr std::array<uint8_t, 256> MakeScaleWeightCurve() {
  std::array<uint8_t, 256> curve{};
  for (int i = 0; i < 256; ++i) {
    // 1.25 x (i - 128) + 128 = (5i - 128) / 4; below 0 the clamp applies anyway.
    int value = (5 * i - 128) / 4;
    curve[i] = static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
  }
  return curve;
}
inline constexpr std::array<uint8_t, 256> ScaleWeightCurve = MakeScaleWeightCurve();

// Destination rows (or columns) start..end-1 whose source row (column) lies inside the source.
struct ScaleRange {
  int32_t start = 0;
  int32_t end = 0;
  bool empty() const { return start >= end; }
};

// Scans destination indices 0..count-1 upward: an index whose source coordinate is negative moves
// the start past it; the first index whose coordinate reaches limit ends the range. The scalers'
// positions run monotonically with the index, so every index of the range maps inside the source.
template <typename SourceAt>
ScaleRange ScanScaleRange(int32_t count, int64_t limit, SourceAt source_at) {
  ScaleRange range{0, count};
  for (int32_t i = 0; i < count; ++i) {
    int64_t coordinate = source_at(i);
    if (coordinate < 0) {
      range.start = i + 1;
    } else if (coordinate >= limit) {
      range.end = i;
      break;
    }
  }
  return range;
}

}  // namespace qv
