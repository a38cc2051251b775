// Cubic convolution (a = -1) with fixed-point tables: every output pixel takes the 4 x 4 source
// pixels around its position, weighted by products of two kernel entries.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "graphics/kernels/resample_quotient.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/kernels/scale_tables.h"
#include "graphics/picture/cg_scaling.h"

namespace qv {

namespace {

// The kernel in 1/256 at distances 0..2 pixels in steps of 1/256.
struct BicubicKernel {
  std::array<int32_t, 513> k{};
  // Distances, in 1/256 pixel, from a sample at fraction f to the taps at -1, 0, +1 and +2.
  std::array<std::array<int32_t, 256>, 4> distance{};
};

BicubicKernel MakeBicubicKernel() {
  BicubicKernel kernel;
  for (int i = 0; i <= 512; ++i) {
    // t has eight fraction bits, so every power below is exact in a double.
    const double t = i / 256.0;
    const double k = t <= 1 ? 1 - 2 * t * t + t * t * t : 4 - 8 * t + 5 * t * t - t * t * t;
    kernel.k[i] = static_cast<int32_t>(std::trunc(256 * k));
  }
  for (int f = 0; f < 256; ++f) {
    kernel.distance[0][f] = 256 + f;
    kernel.distance[1][f] = f;
    kernel.distance[2][f] = 256 - f;
    kernel.distance[3][f] = 512 - f;
  }
  return kernel;
}

const BicubicKernel& Kernel() {
  static const BicubicKernel kernel = MakeBicubicKernel();
  return kernel;
}

// Positions in 1/256 pixel relative to the rectangle's corner, 64-bit so that no rectangle a
// script gives can overflow them. The shared 32-bit tables get the same values cut to 32 bits.
std::array<int64_t, kScaleTableSize> gColumnPositions;
std::array<int64_t, kScaleTableSize> gRowPositions;

void FillPositions(std::array<int64_t, kScaleTableSize>& positions,
                   std::array<uint32_t, kScaleTableSize>& shared, int32_t count, int32_t first,
                   int32_t last) {
  const int64_t span = static_cast<int64_t>(last) - first + 1;
  for (int32_t i = 0; i < count; ++i) {
    positions[i] = ((int64_t{i} * 65536) / count) * span >> 8;
    shared[i] = static_cast<uint32_t>(positions[i]);
  }
}

// The kernel entries of the four taps at fraction f.
struct TapWeights {
  int32_t w[4];
};

TapWeights WeightsAt(uint32_t f) {
  const BicubicKernel& kernel = Kernel();
  TapWeights t;
  for (int m = 0; m < 4; ++m) t.w[m] = kernel.k[kernel.distance[m][f]];
  return t;
}

// The weights of one pixel add up to at most 16 x 256 in size.
void StoreQuotients(uint8_t* out, const int64_t* sum, int64_t weight_sum) {
  const double divisor = weight_sum == 0 ? 1.0 : static_cast<double>(weight_sum);
  for (int c = 0; c < 4; ++c) out[c] = QuotientByte(sum[c], divisor);
}

// Σ channel x weight over the taps that count, divided by Σ weight, for one output pixel.
void BicubicPixel(uint8_t* out, const uint8_t* source, int64_t row, int64_t column,
                  const TapWeights& wx, const TapWeights& wy, int64_t width, int64_t pixels) {
  int64_t sum[4] = {0, 0, 0, 0};
  int64_t weight_sum = 0;
  for (int m = 0; m < 4; ++m) {
    for (int n = 0; n < 4; ++n) {
      // A tap counts by its place in the picture's pixels taken as one run, so one beyond the
      // left or right edge reads the end of the row above or the start of the row below.
      const int64_t index = (row + m - 1) * width + column + n - 1;
      if (index < 0 || index >= pixels) continue;
      const int32_t weight = wy.w[m] * wx.w[n] / 256;
      const uint8_t* tap = source + static_cast<size_t>(index) * 4;
      for (int c = 0; c < 4; ++c) sum[c] += int64_t{tap[c]} * weight;
      weight_sum += weight;
    }
  }
  StoreQuotients(out, sum, weight_sum);
}

// The same where all 16 taps lie inside the picture: corner is the tap up and left.
void BicubicInnerPixel(uint8_t* out, const uint8_t* corner, size_t stride, const TapWeights& wx,
                       const TapWeights& wy) {
  // Each term is at most 255 x 256 in size: the sums fit 32 bits.
  int32_t sum[4] = {0, 0, 0, 0};
  int32_t weight_sum = 0;
  for (int m = 0; m < 4; ++m) {
    const uint8_t* tap = corner + stride * static_cast<size_t>(m);
    for (int n = 0; n < 4; ++n, tap += 4) {
      const int32_t weight = wy.w[m] * wx.w[n] / 256;
      for (int c = 0; c < 4; ++c) sum[c] += tap[c] * weight;
      weight_sum += weight;
    }
  }
  const int64_t wide[4] = {sum[0], sum[1], sum[2], sum[3]};
  StoreQuotients(out, wide, weight_sum);
}

}  // namespace

void ResampleCgBicubic(uint8_t* destination, const uint8_t* source, int32_t x0, int32_t y0,
                       int32_t x1, int32_t y1, int32_t source_width, int32_t source_height,
                       int32_t destination_width, int32_t destination_height) {
  if (!destination || destination_width <= 0 || destination_height <= 0 ||
      destination_width > kScaleTableSize || destination_height > kScaleTableSize)
    return;
  const size_t stride = static_cast<size_t>(destination_width) * 4;
  FillPositions(gColumnPositions, ScaleColumnTable, destination_width, x0, x1);
  FillPositions(gRowPositions, ScaleRowTable, destination_height, y0, y1);
  const ScaleRange rows = ScanScaleRange(destination_height, source_height,
                                         [y0](int32_t j) { return y0 + (gRowPositions[j] >> 8); });
  const ScaleRange columns = ScanScaleRange(
      destination_width, source_width, [x0](int32_t i) { return x0 + (gColumnPositions[i] >> 8); });
  if (!source || source_width <= 0 || source_height <= 0 || rows.empty() || columns.empty()) {
    RowZero(destination, stride * static_cast<size_t>(destination_height));
    return;
  }
  RowZero(destination, stride * static_cast<size_t>(rows.start));
  RowZero(destination + stride * static_cast<size_t>(rows.end),
          stride * static_cast<size_t>(destination_height - rows.end));
  const int64_t pixels = int64_t{source_width} * source_height;
  const size_t source_stride = static_cast<size_t>(source_width) * 4;
  for (int32_t j = rows.start; j < rows.end; ++j) {
    uint8_t* out = destination + stride * static_cast<size_t>(j);
    RowZero(out, static_cast<size_t>(columns.start) * 4);
    RowZero(out + static_cast<size_t>(columns.end) * 4,
            static_cast<size_t>(destination_width - columns.end) * 4);
    const int64_t row = y0 + (gRowPositions[j] >> 8);
    const TapWeights wy = WeightsAt(static_cast<uint32_t>(gRowPositions[j] & 255));
    const bool inner_row = row >= 1 && row + 2 < source_height;
    for (int32_t i = columns.start; i < columns.end; ++i) {
      const int64_t column = x0 + (gColumnPositions[i] >> 8);
      const TapWeights wx = WeightsAt(static_cast<uint32_t>(gColumnPositions[i] & 255));
      uint8_t* pixel = out + static_cast<size_t>(i) * 4;
      if (inner_row && column >= 1 && column + 2 < source_width)
        BicubicInnerPixel(pixel,
                          source + source_stride * static_cast<size_t>(row - 1) +
                              static_cast<size_t>(column - 1) * 4,
                          source_stride, wx, wy);
      else
        BicubicPixel(pixel, source, row, column, wx, wy, source_width, pixels);
    }
  }
}

}  // namespace qv
