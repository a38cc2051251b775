// The box blurs of filters 2..7. Each pass keeps a running sum over its window, adding the pixel
// that enters and dropping the one that leaves, so the cost does not grow with the radius. A
// window is cut to the rectangle, and its average is the sum divided by the pixels it holds,
// truncated. A two-way blur averages along rows into a temporary picture of bytes first, then
// along its columns.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "foundation/memory.h"
#include "graphics/picture/cg_filter_kernels.h"

namespace qv {

namespace {

// Division of a window's sum by its pixel count as a multiply and a shift. It is exact for every
// sum up to 255 x count: the multiplier's rounding adds less than sum / 2^shift, which stays below
// 1 / count, the least distance between a quotient's fraction and the next whole number. Counts
// beyond 2^20 would overflow the product and divide plainly.
class CountDivider {
 public:
  void Set(uint64_t count) {
    if (count == count_) return;
    count_ = count;
    if (count > (uint64_t{1} << 20)) {
      multiplier_ = 0;
      return;
    }
    shift_ = std::bit_width(255 * count * count);
    multiplier_ = ((uint64_t{1} << shift_) + count - 1) / count;
  }
  uint8_t operator()(uint64_t sum) const {
    return static_cast<uint8_t>(multiplier_ ? (sum * multiplier_) >> shift_ : sum / count_);
  }

 private:
  uint64_t count_ = 0;
  uint64_t multiplier_ = 0;
  int shift_ = 0;
};

// Averages every row of a rows x length picture along the row, all four channels.
template <typename Sum>
void BlurRows(uint8_t* dst, const uint8_t* src, size_t src_stride, int64_t length, int64_t rows,
              int64_t radius) {
  CountDivider divide;
  for (int64_t y = 0; y < rows; ++y, src += src_stride, dst += length * 4) {
    Sum sum[4] = {};
    int64_t low = 0, high = std::min(radius, length - 1);
    for (int64_t i = 0; i <= high; ++i)
      for (int c = 0; c < 4; ++c) sum[c] += src[i * 4 + c];
    for (int64_t x = 0; x < length; ++x) {
      divide.Set(static_cast<uint64_t>(high - low + 1));
      for (int c = 0; c < 4; ++c) dst[x * 4 + c] = divide(sum[c]);
      if (x + radius + 1 < length) {
        ++high;
        for (int c = 0; c < 4; ++c) sum[c] += src[high * 4 + c];
      }
      if (x - radius >= 0) {
        for (int c = 0; c < 4; ++c) sum[c] -= src[low * 4 + c];
        ++low;
      }
    }
  }
}

// Averages every column of a length-rows picture along the column, all four channels, keeping
// one running sum per byte of a row so the picture is read row after row.
template <typename Sum>
void BlurColumns(uint8_t* dst, const uint8_t* src, size_t src_stride, int64_t width, int64_t length,
                 int64_t radius, Sum* sums) {
  const int64_t bytes = width * 4;
  auto add_row = [&](int64_t y) {
    const uint8_t* row = src + static_cast<size_t>(y) * src_stride;
    for (int64_t i = 0; i < bytes; ++i) sums[i] += row[i];
  };
  CountDivider divide;
  int64_t low = 0, high = std::min(radius, length - 1);
  for (int64_t y = 0; y <= high; ++y) add_row(y);
  for (int64_t y = 0; y < length; ++y, dst += bytes) {
    divide.Set(static_cast<uint64_t>(high - low + 1));
    for (int64_t i = 0; i < bytes; ++i) dst[i] = divide(sums[i]);
    if (y + radius + 1 < length) add_row(++high);
    if (y - radius >= 0) {
      const uint8_t* row = src + static_cast<size_t>(low) * src_stride;
      for (int64_t i = 0; i < bytes; ++i) sums[i] -= row[i];
      ++low;
    }
  }
}

// A window sum of a line of this many bytes fits 32 bits.
bool FitsNarrowSums(int64_t length) { return length <= 0x1000000; }

bool BlurColumnsOf(uint8_t* dst, const uint8_t* src, size_t src_stride, int64_t width,
                   int64_t length, int64_t radius) {
  const bool narrow = FitsNarrowSums(length);
  const size_t sum_bytes = narrow ? sizeof(uint32_t) : sizeof(uint64_t);
  void* sums = AllocZeroed(static_cast<size_t>(width) * 4 * sum_bytes);
  if (!sums) return false;
  if (narrow)
    BlurColumns(dst, src, src_stride, width, length, radius, static_cast<uint32_t*>(sums));
  else
    BlurColumns(dst, src, src_stride, width, length, radius, static_cast<uint64_t*>(sums));
  FreeMemory(sums);
  return true;
}

void BlurRowsOf(uint8_t* dst, const uint8_t* src, size_t src_stride, int64_t length, int64_t rows,
                int64_t radius) {
  if (FitsNarrowSums(length))
    BlurRows<uint32_t>(dst, src, src_stride, length, rows, radius);
  else
    BlurRows<uint64_t>(dst, src, src_stride, length, rows, radius);
}

}  // namespace

bool FilterBoxBlur(uint8_t* result, const FilterInput& in, uint8_t filter, int32_t radius,
                   bool has_alpha) {
  const int64_t rw = in.RectWidth(), rh = in.RectHeight();
  // A radius beyond the rectangle gives the same windows as the rectangle's own size.
  const int64_t r = std::min<int64_t>(radius > 0 ? radius : 1, std::max(rw, rh));
  const uint8_t* source = in.Pixel(in.x0, in.y0);
  const size_t stride = static_cast<size_t>(in.width) * 4;
  const size_t packed = static_cast<size_t>(rw) * 4;

  if (filter == 3) {
    BlurRowsOf(result, source, stride, rw, rh, r);
  } else if (filter == 4) {
    if (!BlurColumnsOf(result, source, stride, rw, rh, r)) return false;
  } else {
    auto* temp = static_cast<uint8_t*>(AllocZeroed(packed * static_cast<size_t>(rh)));
    if (!temp) return false;
    BlurRowsOf(temp, source, stride, rw, rh, r);
    const bool done = BlurColumnsOf(result, temp, packed, rw, rh, r);
    FreeMemory(temp);
    if (!done) return false;
  }

  const bool shadow = filter == 6 || (filter == 7 && has_alpha);
  if (shadow) {
    // Black with the blurred alpha.
    for (uint8_t* p = result; p < result + packed * static_cast<size_t>(rh); p += 4)
      p[0] = p[1] = p[2] = 0;
  } else if (!has_alpha) {
    // Colour only: every pixel keeps the alpha it had.
    for (int64_t y = 0; y < rh; ++y) {
      const uint8_t* s = in.Pixel(in.x0, in.y0 + y);
      uint8_t* d = result + static_cast<size_t>(y) * packed;
      for (int64_t x = 0; x < rw; ++x) d[x * 4 + 3] = s[x * 4 + 3];
    }
  }
  return true;
}

}  // namespace qv
