// A BGRA pixel spread into four 16-bit lanes of one 64-bit word, so that the bilinear steps work on
// all four channels at once: a channel times a weight of at most 256 stays below 65536, and the sum
// of two such products with weights adding up to 256 does too, so no lane ever carries into the
// next. Used by the scalers and the scaling jobs only.
#pragma once

#include <cstdint>
#include <cstring>

namespace qv {

inline constexpr uint64_t kLaneLowBytes = 0x00FF00FF00FF00FFull;
inline constexpr uint64_t kLaneOnes = 0x0001000100010001ull;

inline uint64_t LoadLanes(const uint8_t* pixel) {
  uint32_t value;
  std::memcpy(&value, pixel, 4);
  uint64_t v = value;
  return (v & 0xFF) | ((v & 0xFF00) << 8) | ((v & 0xFF0000) << 16) | ((v & 0xFF000000) << 24);
}

inline void StoreLanes(uint8_t* pixel, uint64_t lanes) {
  uint32_t value = static_cast<uint32_t>((lanes & 0xFF) | ((lanes >> 8) & 0xFF00) |
                                         ((lanes >> 16) & 0xFF0000) | ((lanes >> 24) & 0xFF000000));
  std::memcpy(pixel, &value, 4);
}

// (a x (256 - w) + b x w) >> 8 in every lane; w in 0..256, lanes holding bytes.
inline uint64_t MixLanes(uint64_t a, uint64_t b, uint32_t w) {
  return ((a * (256 - w) + b * w) >> 8) & kLaneLowBytes;
}

// (a + b + 1) >> 1 in every lane.
inline uint64_t AverageLanes(uint64_t a, uint64_t b) {
  return ((a + b + kLaneOnes) >> 1) & kLaneLowBytes;
}

inline void CopyPixel(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 4); }

}  // namespace qv
