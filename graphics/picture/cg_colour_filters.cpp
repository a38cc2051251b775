// Filters that change each pixel's colour by itself: brightness, colour balance, negative,
// saturation and sepia into a result picture; threshold and fill in place.
#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/picture/cg_filter_kernels.h"

namespace qv {

namespace {

uint8_t ClampByte(int64_t value) {
  return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

// Runs `map(source, destination)` over every pixel of the rectangle, the result row by row.
template <typename Map>
void MapRect(uint8_t* result, const FilterInput& in, Map map) {
  const int32_t rw = in.RectWidth();
  for (int32_t y = in.y0; y <= in.y1; ++y) {
    const uint8_t* source = in.Pixel(in.x0, y);
    for (int32_t x = 0; x < rw; ++x, source += 4, result += 4) map(source, result);
  }
}

// Three byte tables (blue, green, red) applied to the colour; alpha copied.
void ApplyTables(uint8_t* result, const FilterInput& in,
                 const std::array<std::array<uint8_t, 256>, 3>& tables) {
  MapRect(result, in, [&](const uint8_t* s, uint8_t* d) {
    d[0] = tables[0][s[0]];
    d[1] = tables[1][s[1]];
    d[2] = tables[2][s[2]];
    d[3] = s[3];
  });
}

// Walks the rectangle of a picture in place, a pixel as one 32-bit word.
template <typename Change>
void ChangeRect(uint8_t* pixels, int32_t width, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                Change change) {
  for (int64_t y = y0; y <= y1; ++y) {
    uint8_t* p = pixels + (static_cast<size_t>(y) * static_cast<size_t>(width) + x0) * 4;
    for (int64_t x = x0; x <= x1; ++x, p += 4) change(p);
  }
}

}  // namespace

void FilterBrightness(uint8_t* result, const FilterInput& in, int32_t level) {
  std::array<std::array<uint8_t, 256>, 3> tables;
  for (int c = 0; c < 256; ++c)
    tables[0][c] = tables[1][c] = tables[2][c] = ClampByte(int64_t{c} + level - 128);
  ApplyTables(result, in, tables);
}

void FilterColourBalance(uint8_t* result, const FilterInput& in, int32_t rgb) {
  std::array<std::array<uint8_t, 256>, 3> tables;
  for (int channel = 0; channel < 3; ++channel) {
    const int32_t v = (static_cast<uint32_t>(rgb) >> (8 * channel)) & 0xFF;
    const int32_t up = std::max(v - 128, 0), down = std::max(128 - v, 0);
    for (int32_t c = 0; c < 256; ++c)
      tables[channel][c] = ClampByte(c + ((up * (255 - c)) >> 7) - ((down * c) >> 7));
  }
  ApplyTables(result, in, tables);
}

void FilterNegative(uint8_t* result, const FilterInput& in) {
  MapRect(result, in, [](const uint8_t* s, uint8_t* d) {
    d[0] = static_cast<uint8_t>(255 - s[0]);
    d[1] = static_cast<uint8_t>(255 - s[1]);
    d[2] = static_cast<uint8_t>(255 - s[2]);
    d[3] = s[3];
  });
}

void FilterSaturation(uint8_t* result, const FilterInput& in, int32_t level) {
  std::array<uint8_t, 766> grey;
  for (int32_t sum = 0; sum < 766; ++sum) grey[sum] = static_cast<uint8_t>(sum / 3);
  if (level >= 128) {
    // More colour: each channel moves away from the grey by k / 128 of its distance, with k
    // lowered so that no channel clips and the hue stays.
    const int64_t k = int64_t{level} - 128;
    MapRect(result, in, [&](const uint8_t* s, uint8_t* d) {
      const int64_t g = grey[s[0] + s[1] + s[2]];
      int64_t final_k = k;
      for (int channel = 0; channel < 3; ++channel) {
        const int64_t c = s[channel], delta = c - g;
        const int64_t moved = c + ((delta * k) >> 7);
        if (moved > 255) final_k = std::min(final_k, ((255 - c) << 7) / delta);
        if (moved < 0) final_k = std::min(final_k, (-c * 128) / delta);
      }
      for (int channel = 0; channel < 3; ++channel) {
        const int64_t c = s[channel];
        d[channel] = ClampByte(c + (((c - g) * final_k) >> 7));
      }
      d[3] = s[3];
    });
  } else {
    // Less colour: each channel moves towards the grey, reaching it at level 0.
    const int64_t k = 128 - int64_t{level};
    MapRect(result, in, [&](const uint8_t* s, uint8_t* d) {
      const int64_t g = grey[s[0] + s[1] + s[2]];
      for (int channel = 0; channel < 3; ++channel) {
        const int64_t c = s[channel];
        d[channel] = ClampByte(c + (((g - c) * k) >> 7));
      }
      d[3] = s[3];
    });
  }
}

void FilterSepia(uint8_t* result, const FilterInput& in) {
  MapRect(result, in, [](const uint8_t* s, uint8_t* d) {
    const int32_t sum = (306 * s[2] + 601 * s[1] + 117 * s[0]) * 1024;
    d[0] = static_cast<uint8_t>(std::max(0, (sum - 46347025) >> 20));
    d[1] = static_cast<uint8_t>(std::max(0, (sum - 287585) >> 20));
    d[2] = static_cast<uint8_t>(std::min(255, (sum + 18748416) >> 20));
    d[3] = s[3];
  });
}

void ThresholdRect(uint8_t* pixels, int32_t width, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   int32_t level) {
  const int64_t limit = int64_t{level} * 3;
  ChangeRect(pixels, width, x0, y0, x1, y1, [limit](uint8_t* p) {
    const uint8_t value = p[0] + p[1] + p[2] < limit ? 0 : 255;
    p[0] = p[1] = p[2] = value;
  });
}

void FillRect(uint8_t* pixels, int32_t width, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              int32_t colour, uint8_t mode) {
  const uint32_t value = static_cast<uint32_t>(colour);
  if (mode == 2) {
    ChangeRect(pixels, width, x0, y0, x1, y1,
               [value](uint8_t* p) { p[3] = static_cast<uint8_t>(value); });
    return;
  }
  if (mode != 1 && mode != 3) return;
  const uint32_t word = mode == 1 ? (value & 0xFFFFFFu) | 0xFF000000u : value;
  uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                      static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
  ChangeRect(pixels, width, x0, y0, x1, y1, [&bytes](uint8_t* p) { std::memcpy(p, bytes, 4); });
}

}  // namespace qv
