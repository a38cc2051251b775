// Filters that move pixels: the block shuffle, mirror, vertical flip, mosaic, waves and swirl.
// Every source position is cut into the picture before it is read.
#include <algorithm>
#include <cstring>

#include "foundation/crt_random.h"
#include "foundation/memory.h"
#include "foundation/portable_math.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/picture/cg_filter_kernels.h"

namespace qv {

namespace {

// The degree of the waves, as the single-precision value it was always taken as.
constexpr float kWaveRadiansPerDegree = 3.14159265358979323846f / 180.0f;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// The 24 orders of a 2 x 2 block's pixels (0 top left, 1 top right, 2 bottom left, 3 bottom
// right): new pixel k takes the colour of old pixel order[k].
constexpr uint8_t kBlockOrders[24][4] = {
    {3, 2, 1, 0}, {2, 3, 1, 0}, {3, 1, 2, 0}, {1, 3, 2, 0}, {2, 1, 3, 0}, {1, 2, 3, 0},
    {3, 2, 0, 1}, {2, 3, 0, 1}, {3, 0, 2, 1}, {0, 3, 2, 1}, {2, 0, 3, 1}, {0, 2, 3, 1},
    {3, 1, 0, 2}, {1, 3, 0, 2}, {3, 0, 1, 2}, {0, 3, 1, 2}, {1, 0, 3, 2}, {0, 1, 3, 2},
    {2, 1, 0, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {0, 2, 1, 3}, {1, 0, 2, 3}, {0, 1, 2, 3},
};

void CopyPixel(uint8_t* dst, const uint8_t* src) { std::memcpy(dst, src, 4); }

void CopyRect(uint8_t* result, const FilterInput& in) {
  const size_t bytes = static_cast<size_t>(in.RectWidth()) * 4;
  for (int32_t y = in.y0; y <= in.y1; ++y, result += bytes)
    RowOpTable->copy(result, in.Pixel(in.x0, y), bytes);
}

// Exchanges the colours of the 2 x 2 block at (x, y) of a width-pixel-wide picture by a random
// order; alpha stays.
void ShuffleBlock(uint8_t* pixels, int64_t width, int64_t x, int64_t y) {
  uint8_t* corner[4] = {pixels + (y * width + x) * 4, pixels + (y * width + x + 1) * 4,
                        pixels + ((y + 1) * width + x) * 4, pixels + ((y + 1) * width + x + 1) * 4};
  uint8_t old[4][3];
  for (int k = 0; k < 4; ++k) std::memcpy(old[k], corner[k], 3);
  const uint8_t* order = kBlockOrders[CrtRandom() % 24];
  for (int k = 0; k < 4; ++k) std::memcpy(corner[k], old[order[k]], 3);
}

// Average colour of the block [left, right) x [top, bottom) of the result, written back over the
// block; alpha stays.
void AverageBlock(uint8_t* result, int64_t width, int64_t left, int64_t right, int64_t top,
                  int64_t bottom) {
  uint64_t sum[3] = {};
  for (int64_t y = top; y < bottom; ++y)
    for (int64_t x = left; x < right; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += result[(y * width + x) * 4 + c];
  const uint64_t count = static_cast<uint64_t>((right - left) * (bottom - top));
  uint8_t average[3];
  for (int c = 0; c < 3; ++c) average[c] = static_cast<uint8_t>(sum[c] / count);
  for (int64_t y = top; y < bottom; ++y)
    for (int64_t x = left; x < right; ++x) std::memcpy(result + (y * width + x) * 4, average, 3);
}

// Block edges of a mosaic along one side: 0, the offset that puts an edge through the middle,
// then every `block` pixels, cut at the side's length. Calls `visit(start, end)` per block.
template <typename Visit>
void ForEachMosaicSpan(int64_t length, int64_t block, Visit visit) {
  const int64_t offset = (length / 2) % block;
  if (offset > 0) visit(0, offset);
  for (int64_t start = offset; start < length; start += block)
    visit(start, std::min(start + block, length));
}

// The swirl's distance map, kept from one call to the next while the size stays.
struct DistanceMap {
  uint32_t* entries = nullptr;
  int64_t width = 0, height = 0;
};
DistanceMap gSwirlDistances;

// Distances from the centre (cx, cy) of a width x height picture, truncated; null when there is
// no memory for them.
const uint32_t* SwirlDistances(int64_t width, int64_t height) {
  DistanceMap& map = gSwirlDistances;
  if (map.entries && map.width == width && map.height == height) return map.entries;
  auto* entries = static_cast<uint32_t*>(
      AllocZeroed(static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t)));
  if (!entries) return nullptr;
  FreeMemory(map.entries);
  map = {entries, width, height};
  const int64_t cx = width / 2, cy = height / 2;
  for (int64_t y = 0; y < height; ++y)
    for (int64_t x = 0; x < width; ++x)
      entries[y * width + x] =
          static_cast<uint32_t>(PortableHypot(static_cast<double>(x > cx ? x - cx : cx - x),
                                              static_cast<double>(y > cy ? y - cy : cy - y)));
  return entries;
}

}  // namespace

void FilterBlockShuffle(uint8_t* result, const FilterInput& in, int32_t rounds_times_two) {
  CopyRect(result, in);
  const int64_t w = in.RectWidth(), h = in.RectHeight();
  // A round from min(w, h) - 1 on has no whole block left to shuffle.
  const int64_t rounds = std::min<int64_t>(rounds_times_two / 2, std::min(w, h) - 1);
  for (int64_t i = 0; i < rounds; ++i) {
    for (int64_t y = i; y < h - 1; y += 2)
      for (int64_t x = i; x < w - 1; x += 2) ShuffleBlock(result, w, x, y);
    for (int64_t y = h - 2; y >= i; y -= 2)
      for (int64_t a = 0; i + 2 * a < w - 1; ++a) ShuffleBlock(result, w, w - 2 - i - 2 * a, y);
  }
}

void FilterMirror(uint8_t* result, const FilterInput& in) {
  const int64_t rw = in.RectWidth();
  for (int64_t y = in.y0; y <= in.y1; ++y)
    for (int64_t j = 0; j < rw; ++j, result += 4)
      CopyPixel(result, in.Pixel(in.width - 1 - in.x0 - j, y));
}

void FilterFlip(uint8_t* result, const FilterInput& in) {
  const size_t bytes = static_cast<size_t>(in.RectWidth()) * 4;
  for (int64_t k = 0; k < in.RectHeight(); ++k, result += bytes)
    RowOpTable->copy(result, in.Pixel(in.x0, int64_t{in.height} - 1 - in.y0 - k), bytes);
}

void FilterMosaic(uint8_t* result, const FilterInput& in, int32_t block) {
  CopyRect(result, in);
  const int64_t w = in.RectWidth(), h = in.RectHeight();
  const int64_t size = block > 0 ? block : 1;
  ForEachMosaicSpan(h, size, [&](int64_t top, int64_t bottom) {
    ForEachMosaicSpan(w, size, [&](int64_t left, int64_t right) {
      AverageBlock(result, w, left, right, top, bottom);
    });
  });
}

bool FilterWave(uint8_t* result, const FilterInput& in, int32_t amplitude, int32_t phase,
                uint8_t wave) {
  const double ax = wave == 22 ? 0.0 : amplitude, ay = wave == 21 ? 0.0 : amplitude;
  const double degree = kWaveRadiansPerDegree;
  const int64_t rw = in.RectWidth();
  // The row shift depends on the column only: one table for the rectangle's columns.
  auto* row_shifts = static_cast<int64_t*>(AllocZeroed(static_cast<size_t>(rw) * sizeof(int64_t)));
  if (!row_shifts) return false;
  for (int64_t j = 0; j < rw; ++j)
    row_shifts[j] =
        static_cast<int64_t>(PortableCos(static_cast<double>(in.x0 + j + phase) * degree) * ay);
  for (int64_t y = in.y0; y <= in.y1; ++y) {
    const int64_t dx =
        static_cast<int64_t>(PortableSin(static_cast<double>(y + phase) * degree) * ax);
    for (int64_t j = 0; j < rw; ++j, result += 4) {
      const int64_t x = in.x0 + j;
      const int64_t sx = std::clamp<int64_t>(x + dx, in.x0, in.x1);
      const int64_t sy = std::clamp<int64_t>(y + row_shifts[j], in.y0, in.y1);
      CopyPixel(result, in.Pixel(sx, sy));
    }
  }
  FreeMemory(row_shifts);
  return true;
}

bool FilterSwirl(uint8_t* result, const FilterInput& in, int32_t tenths_of_degree) {
  const int64_t w = in.RectWidth(), h = in.RectHeight();
  const int64_t cx = w / 2, cy = h / 2;
  const int64_t reach = static_cast<int64_t>(
      1 + (PortableHypot(static_cast<double>(w), static_cast<double>(h)) + 1) * 0.5);
  auto* turns =
      static_cast<int32_t*>(AllocZeroed(static_cast<size_t>(reach) * 2 * sizeof(int32_t)));
  if (!turns) return false;
  const uint32_t* distances = SwirlDistances(w, h);
  if (!distances) {
    FreeMemory(turns);
    return false;
  }
  // The twist falls linearly from p1 / 10 degrees at the centre to nothing at the reach.
  int32_t* cosines = turns;
  int32_t* sines = turns + reach;
  const double p = tenths_of_degree;
  for (int64_t i = 0; i < reach; ++i) {
    const double angle =
        (p / 10.0 - static_cast<double>(i) * p / (10.0 * static_cast<double>(reach))) *
        kRadiansPerDegree;
    cosines[i] = static_cast<int32_t>(PortableCos(angle) * 256);
    sines[i] = static_cast<int32_t>(PortableSin(angle) * 256);
  }
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x, result += 4) {
      const int64_t d = std::min<int64_t>(distances[y * w + x], reach - 1);
      const int64_t sx =
          std::clamp<int64_t>((((x - cx) * cosines[d] - (y - cy) * sines[d]) >> 8) + cx, 0, w - 1);
      const int64_t sy =
          std::clamp<int64_t>((((x - cx) * sines[d] + (y - cy) * cosines[d]) >> 8) + cy, 0, h - 1);
      CopyPixel(result, in.Pixel(in.x0 + sx, in.y0 + sy));
    }
  }
  FreeMemory(turns);
  return true;
}

}  // namespace qv
