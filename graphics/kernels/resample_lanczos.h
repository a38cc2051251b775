// The weight table of the two-pass Lanczos resampler, one direction at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// Weights in 1/65536 (the kernel's outer lobes are negative): row k, column i is the weight of
// tap k of destination index i, tap k being source index First(i) + k.
struct ResampleWeights {
  int32_t* table = nullptr;  // rows x columns, grown when a direction needs more
  size_t capacity = 0;       // entries the table holds
  int32_t rows = 0;          // taps + 3
  int32_t columns = 0;       // destination length + 1
  double scale = 1;          // destination pixels per source pixel
  double support = 2;        // half the kernel's width in source pixels
  bool enlarging = false;    // kernel taken in source pixels

  ResampleWeights() = default;
  ResampleWeights(const ResampleWeights&) = delete;
  ResampleWeights& operator=(const ResampleWeights&) = delete;
  ~ResampleWeights();

  // The position of destination index i in source pixels, and its first and last taps.
  double Centre(int32_t i) const { return i / scale; }
  int64_t First(int32_t i) const;
  int64_t Last(int32_t i) const;
  int32_t At(int32_t k, int32_t i) const {
    return table[static_cast<size_t>(k) * static_cast<size_t>(columns) + static_cast<size_t>(i)];
  }
};

// Taps beyond this many table entries are refused: a reduction of a very long picture to a few
// pixels would otherwise want gigabytes.
inline constexpr size_t kMaxResampleWeights = size_t{1} << 24;

// Fills the table for one direction (1 horizontal, 0 vertical) between a source and a destination
// length of at least 1. Both ends map onto each other; a one-pixel destination is the kernel around
// the first source pixel, as wide as the whole source. Enlarging takes the kernel in source
// pixels (support 2), reducing stretches it over 2 / scale source pixels. false after reporting
// 104030 when the table would be too large or cannot be had.
bool BuildResampleWeights(ResampleWeights* weights, int direction, int32_t source_width,
                          int32_t source_height, int32_t destination_width,
                          int32_t destination_height);

}  // namespace qv
