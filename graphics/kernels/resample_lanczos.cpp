// Two-pass Lanczos resampling with two lobes: the rows into a temporary picture of the new width,
// then its columns into the destination.
#include "graphics/kernels/resample_lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "foundation/picture_size.h"
#include "foundation/portable_math.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/resample_quotient.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/picture/cg_scaling.h"

namespace qv {

namespace {

// Pi as a single-precision value: the weights are cut to 1/65536 from it.
constexpr double kPi = 3.1415927410125732;

void ReportNoMemory() { ReportErrorF(kErrFileNoMemory, true, {""}); }

// The taps of every destination index of one direction that fall inside the source, with their
// weights side by side, so that a pass reads its weights in order.
struct TapSpans {
  std::vector<int64_t> first;  // source index of the first tap that counts
  std::vector<int32_t> count;
  std::vector<size_t> offset;   // of the first weight in `weights`
  std::vector<double> divisor;  // 1 + Σ weight, never 0
  std::vector<int32_t> weights;
};

bool CollectTaps(const ResampleWeights& w, int32_t length, int64_t limit, TapSpans* spans) {
  try {
    spans->first.assign(length, 0);
    spans->count.assign(length, 0);
    spans->offset.assign(length, 0);
    spans->divisor.assign(length, 1);
    spans->weights.clear();
    for (int32_t i = 0; i < length; ++i) {
      const int64_t first = w.First(i);
      const int64_t last = std::min({w.Last(i), limit - 1, first + w.rows - 1});
      spans->first[i] = std::max<int64_t>(first, 0);
      spans->offset[i] = spans->weights.size();
      int64_t sum = 0;
      for (int64_t index = spans->first[i]; index <= last; ++index) {
        const int32_t weight = w.At(static_cast<int32_t>(index - first), i);
        spans->weights.push_back(weight);
        sum += weight;
      }
      spans->count[i] = static_cast<int32_t>(spans->weights.size() - spans->offset[i]);
      spans->divisor[i] = sum == -1 ? 1.0 : static_cast<double>(1 + sum);
    }
  } catch (const std::bad_alloc&) {
    ReportNoMemory();
    return false;
  }
  return true;
}

// Each output pixel of a row is Σ channel x weight / (1 + Σ weight) over its taps along the row.
// The weights of one pixel add up, in size, to less than 8 x 65536 whatever the scale (a weight
// is at most 65536, times the scale when reducing, and there are at most 4 / scale + 3 of them),
// so the sums fit 32 bits and the divisor is far below 2^24.
void HorizontalPass(uint8_t* out, const uint8_t* source, int32_t source_width,
                    int32_t source_height, int32_t out_width, const TapSpans& spans) {
  const size_t in_stride = static_cast<size_t>(source_width) * 4;
  const size_t out_stride = static_cast<size_t>(out_width) * 4;
  for (int32_t y = 0; y < source_height; ++y) {
    const uint8_t* row = source + in_stride * static_cast<size_t>(y);
    uint8_t* pixel = out + out_stride * static_cast<size_t>(y);
    for (int32_t x = 0; x < out_width; ++x, pixel += 4) {
      const int32_t* weight = spans.weights.data() + spans.offset[x];
      int32_t sum[4] = {0, 0, 0, 0};
      for (int32_t k = 0; k < spans.count[x]; ++k) {
        const uint8_t* tap = row + static_cast<size_t>(spans.first[x] + k) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += tap[c] * weight[k];
      }
      for (int c = 0; c < 4; ++c) pixel[c] = QuotientByte(sum[c], spans.divisor[x]);
    }
  }
}

// The same down the columns: the tap rows of each output row are summed a whole row at a time.
bool VerticalPass(uint8_t* out, const uint8_t* source, int32_t width, int32_t out_height,
                  const TapSpans& spans) {
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<int32_t> sums;
  try {
    sums.resize(stride);
  } catch (const std::bad_alloc&) {
    ReportNoMemory();
    return false;
  }
  for (int32_t y = 0; y < out_height; ++y) {
    const int32_t* weight = spans.weights.data() + spans.offset[y];
    const int32_t count = spans.count[y];
    if (count == 0) std::fill(sums.begin(), sums.end(), 0);
    for (int32_t k = 0; k < count; ++k) {
      const uint8_t* row = source + stride * static_cast<size_t>(spans.first[y] + k);
      if (k == 0) {
        for (size_t b = 0; b < stride; ++b) sums[b] = row[b] * weight[0];
      } else {
        for (size_t b = 0; b < stride; ++b) sums[b] += row[b] * weight[k];
      }
    }
    uint8_t* line = out + stride * static_cast<size_t>(y);
    for (size_t b = 0; b < stride; ++b) line[b] = QuotientByte(sums[b], spans.divisor[y]);
  }
  return true;
}

}  // namespace

double SincKernel(double x) {
  if (x == 0) return 1;
  const double angle = kPi * x;
  return PortableSin(angle) / angle;
}

double LanczosKernel(double x) {
  const double a = std::fabs(x);
  return a < 2 ? SincKernel(a) * SincKernel(a * 0.5) : 0;
}

ResampleWeights::~ResampleWeights() { FreeMemory(table); }

int64_t ResampleWeights::First(int32_t i) const {
  return static_cast<int64_t>(std::floor(Centre(i) - support));
}

int64_t ResampleWeights::Last(int32_t i) const {
  return static_cast<int64_t>(std::ceil(Centre(i) + support));
}

bool BuildResampleWeights(ResampleWeights* weights, int direction, int32_t source_width,
                          int32_t source_height, int32_t destination_width,
                          int32_t destination_height) {
  const int32_t n = direction ? source_width : source_height;
  const int32_t m = direction ? destination_width : destination_height;
  if (n < 1 || m < 1) {
    ReportNoMemory();
    return false;
  }
  // The first and last pixel centres of source and destination coincide; one destination pixel
  // has no last centre of its own, so it takes the plain ratio of the lengths.
  if (n == 1)
    weights->scale = m;
  else if (m == 1)
    weights->scale = 1.0 / n;
  else
    weights->scale = static_cast<double>(m - 1) / (n - 1);
  weights->enlarging = weights->scale > 1;
  weights->support = weights->enlarging ? 2 : 2 / weights->scale;
  const double taps = std::trunc(1 + 2 * weights->support);
  const double entries = (taps + 3) * (static_cast<double>(m) + 1);
  if (entries > static_cast<double>(kMaxResampleWeights)) {
    ReportNoMemory();
    return false;
  }
  weights->rows = static_cast<int32_t>(taps) + 3;
  weights->columns = m + 1;
  const size_t needed = static_cast<size_t>(entries);
  if (needed > weights->capacity) {
    void* grown = ResizeMemory(weights->table, needed * sizeof(int32_t));
    if (!grown) {
      ReportNoMemory();
      return false;
    }
    weights->table = static_cast<int32_t*>(grown);
    weights->capacity = needed;
  }
  // Reducing takes the kernel in destination pixels (2 / scale source pixels each side) with its
  // weights scaled down to match; enlarging takes it in source pixels, so that every output
  // pixel has taps on both sides (in destination pixels the taps would fall on the kernel's
  // zeros for every other output pixel).
  const double factor = weights->enlarging ? 1 : weights->scale;
  for (int32_t i = 0; i <= m; ++i) {
    const double centre = weights->Centre(i);
    const int64_t first = weights->First(i);
    const int64_t count = std::min<int64_t>(weights->Last(i) - first + 1, weights->rows);
    for (int64_t k = 0; k < count; ++k) {
      const double distance = (centre - static_cast<double>(first + k)) * factor;
      weights->table[static_cast<size_t>(k) * weights->columns + i] =
          static_cast<int32_t>(std::trunc(LanczosKernel(distance) * factor * 65536));
    }
  }
  return true;
}

bool ResampleCgLanczos(uint8_t* destination, const uint8_t* source, int32_t source_width,
                       int32_t source_height, int32_t destination_width,
                       int32_t destination_height) {
  if (!destination || destination_width <= 0 || destination_height <= 0) return false;
  const size_t out_stride = static_cast<size_t>(destination_width) * 4;
  const size_t out_bytes = out_stride * static_cast<size_t>(destination_height);
  if (!source || source_width <= 0 || source_height <= 0) {
    RowZero(destination, out_bytes);
    return true;
  }
  uint8_t* temporary = AllocCgBuffer(nullptr, destination_width, source_height, nullptr);
  bool drawn = temporary != nullptr;
  {
    ResampleWeights weights;
    TapSpans spans;
    drawn = drawn &&
            BuildResampleWeights(&weights, 1, source_width, source_height, destination_width,
                                 destination_height) &&
            CollectTaps(weights, destination_width, source_width, &spans);
    if (drawn)
      HorizontalPass(temporary, source, source_width, source_height, destination_width, spans);
    drawn = drawn &&
            BuildResampleWeights(&weights, 0, source_width, source_height, destination_width,
                                 destination_height) &&
            CollectTaps(weights, destination_height, source_height, &spans) &&
            VerticalPass(destination, temporary, destination_width, destination_height, spans);
  }
  if (!drawn) RowZero(destination, out_bytes);
  FreeMemory(temporary);
  return drawn;
}

}  // namespace qv
