// Job 41: bilinear with two samples per output pixel in each direction, averaged. Each sample is
// mixed across first (left and right neighbours, cut to a byte), then down (that row and the row
// below, cut to a byte again); the four samples of an output pixel are averaged in pairs, the two
// sample rows first, rounding up at each step.
//
// The plain job follows that order sample by sample. The SSE2 job gives the same bytes with less
// work: a source row mixed across depends only on the row and the sample columns, not on the
// output row, so each source row is mixed across once per pass and kept while the sample rows move
// down over it.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/kernels/frame_scalers.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/kernels/scale_jobs.h"
#include "graphics/kernels/scale_jobs_internal.h"
#include "graphics/kernels/scale_lanes.h"
#include "graphics/kernels/scale_tables.h"
#include "graphics/worker_pool.h"

namespace qv {

namespace {

// A sample row of an output row: the source row above the sample and the one below it, both kept
// inside the picture, and the weight of the lower one.
struct SampleRow {
  int64_t upper, lower;
  uint32_t fy;
};

// The vertical positions of the job's sample rows: twice as many as output rows over the same
// span.
class SampleRows {
 public:
  explicit SampleRows(const WorkerJob& job)
      : axis_(MakeBilinearAxis(job.source_y, job.source_bottom,
                               static_cast<int32_t>(job.output_height), 2)),
        bottom_row_(static_cast<int64_t>(job.source_rows) - 1) {}

  // Sample row k (0 or 1) of output row r.
  SampleRow At(uint32_t r, int k) const {
    const int64_t y = axis_.Position(2 * int64_t{r} + k);
    const int64_t sy = axis_.origin + (y >> 8);
    return {std::clamp<int64_t>(sy, 0, bottom_row_), std::clamp<int64_t>(sy + 1, 0, bottom_row_),
            static_cast<uint32_t>(y & 255)};
  }

 private:
  BilinearAxis axis_;
  int64_t bottom_row_;
};

}  // namespace

void ResampleBilinearPlain(WorkerJob& job) {
  const uint32_t width = job.output_width / 100;
  // Two table entries per output column.
  const ColumnSpan columns = ClipColumns(job, width, kScaleTableSize / 2);
  if (job.source_row_pixels == 0 || job.source_rows == 0) {
    RowZero(job.output + static_cast<size_t>(job.first_row) * width * 4,
            static_cast<size_t>(job.end_row - job.first_row) * width * 4);
    return;
  }
  const int64_t origin_x = job.source_x / 100;
  const int64_t last_column = static_cast<int64_t>(job.source_row_pixels) - 1;
  const size_t stride = static_cast<size_t>(job.source_row_pixels) * 4;
  const SampleRows sample_rows(job);
  for (uint32_t r = job.first_row; r < job.end_row; ++r) {
    uint8_t* out = job.output + static_cast<size_t>(r) * width * 4;
    ZeroOutsideColumns(out, columns, width);
    const uint8_t* upper[2];
    const uint8_t* lower[2];
    uint32_t fy[2];
    for (int k = 0; k < 2; ++k) {
      const SampleRow row = sample_rows.At(r, k);
      upper[k] = job.source + stride * static_cast<size_t>(row.upper);
      lower[k] = job.source + stride * static_cast<size_t>(row.lower);
      fy[k] = row.fy;
    }
    auto sample = [&](int k, uint32_t j) {
      const int32_t e = static_cast<int32_t>(ScaleColumnTable[j]);
      const int64_t sx = origin_x + (e >> 8);
      const size_t left = static_cast<size_t>(std::clamp<int64_t>(sx, 0, last_column)) * 4;
      const size_t right = static_cast<size_t>(std::clamp<int64_t>(sx + 1, 0, last_column)) * 4;
      const uint32_t fx = static_cast<uint32_t>(e & 255);
      const uint64_t top = MixLanes(LoadLanes(upper[k] + left), LoadLanes(upper[k] + right), fx);
      const uint64_t bottom = MixLanes(LoadLanes(lower[k] + left), LoadLanes(lower[k] + right), fx);
      return MixLanes(top, bottom, fy[k]);
    };
    for (uint32_t c = columns.first; c < columns.end; ++c) {
      const uint64_t even = AverageLanes(sample(0, 2 * c), sample(1, 2 * c));
      const uint64_t odd = AverageLanes(sample(0, 2 * c + 1), sample(1, 2 * c + 1));
      StoreLanes(out + static_cast<size_t>(c) * 4, AverageLanes(even, odd));
    }
  }
}

#if defined(__SSE2__)
namespace {

// Output columns per pass: the pass's sample columns and mixed rows (about 22 KB) stay on the
// stack and in the first-level cache.
constexpr uint32_t kPassColumns = 256;
constexpr uint32_t kPassSamples = 2 * kPassColumns;

// (a x (256 - w) + b x w) >> 8 in each 16-bit lane (bytes a and b, w in 0..256), given 2w: it
// is a + floor((b - a) x w / 256), the product taken as ((b - a) x 128) x 2w, whose high half
// is that quotient and whose factors fit signed 16 bits.
[[gnu::always_inline]] inline __m128i MixLanes16(__m128i a, __m128i b, __m128i twice_weight) {
  return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, a), 7), twice_weight));
}

// The sample columns of a pass, each as a pair of neighbouring pixels with the right one's
// weight.
struct SampleColumns {
  alignas(16) uint32_t offset[kPassSamples];  // byte offset of the left pixel of the pair
  alignas(16) uint64_t weight[kPassSamples];  // 2 fx in each of four 16-bit lanes
};

// Samples first .. first + count - 1 of the column table, then dummies up to a whole group of
// eight (pixel 0, computed and never stored). A sample past an edge, whose two neighbours are
// both the edge pixel, reads the pair that ends (or starts) with that pixel and puts all the
// weight on it: that gives the edge pixel exactly, as the clamped neighbours do.
uint32_t FillSampleColumns(SampleColumns& columns, int64_t origin_x, int64_t last_column,
                           uint32_t first, uint32_t count) {
  uint32_t i = 0;
  for (; i < count; ++i) {
    const int32_t e = static_cast<int32_t>(ScaleColumnTable[first + i]);
    int64_t x = origin_x + (e >> 8);
    uint64_t fx = static_cast<uint64_t>(e & 255);
    if (x < 0) {
      x = 0;
      fx = 0;
    } else if (x >= last_column) {
      x = last_column - 1;
      fx = 256;
    }
    columns.offset[i] = static_cast<uint32_t>(x * 4);
    columns.weight[i] = 2 * fx * 0x0001000100010001ull;
  }
  for (; i % 8 != 0; ++i) {
    columns.offset[i] = 0;
    columns.weight[i] = 0;
  }
  return i;
}

__m128i LoadPair(const uint8_t* row, uint32_t offset) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + offset));
}

// Samples j and j + 1 of a row, in 16-bit lanes.
[[gnu::always_inline]] inline __m128i MixTwoSamples(const uint8_t* row,
                                                    const SampleColumns& columns, uint32_t j) {
  const __m128i zero = _mm_setzero_si128();
  // [L0 L1 R0 R1] from the pairs [L0 R0] and [L1 R1].
  const __m128i pixels =
      _mm_unpacklo_epi32(LoadPair(row, columns.offset[j]), LoadPair(row, columns.offset[j + 1]));
  return MixLanes16(_mm_unpacklo_epi8(pixels, zero), _mm_unpackhi_epi8(pixels, zero),
                    _mm_load_si128(reinterpret_cast<const __m128i*>(columns.weight + j)));
}

// One source row mixed across at samples 0 .. count - 1 (a multiple of four): four 16-bit lanes
// each, so that mixing down needs no unpacking.
void MixRowAcross(uint16_t* mixed, const uint8_t* row, const SampleColumns& columns,
                  uint32_t count) {
  for (uint32_t j = 0; j < count; j += 4) {
    __m128i* to = reinterpret_cast<__m128i*>(mixed + static_cast<size_t>(j) * 4);
    _mm_store_si128(to, MixTwoSamples(row, columns, j));
    _mm_store_si128(to + 1, MixTwoSamples(row, columns, j + 2));
  }
}

// The source rows of the pass mixed across, by row. An output row needs at most four (each of its
// two sample rows and the row below it) and the next output row mostly the same ones.
struct MixedRows {
  static constexpr int kSlots = 4;
  alignas(16) uint16_t lanes[kSlots][kPassSamples * 4];
  int64_t source_row[kSlots];

  void Clear() { std::fill(std::begin(source_row), std::end(source_row), -1); }

  // Row y mixed across, mixing it into a slot that none of the rows `needed` holds when it is not
  // there yet: with at most four rows needed and four slots, one is always free.
  const uint16_t* Get(int64_t y, const int64_t (&needed)[kSlots], const uint8_t* source,
                      size_t stride, const SampleColumns& columns, uint32_t count) {
    int slot = 0;
    while (slot < kSlots && source_row[slot] != y) ++slot;
    if (slot < kSlots) return lanes[slot];
    slot = 0;
    while (std::find(std::begin(needed), std::end(needed), source_row[slot]) != std::end(needed))
      ++slot;
    MixRowAcross(lanes[slot], source + stride * static_cast<size_t>(y), columns, count);
    source_row[slot] = y;
    return lanes[slot];
  }
};

// The two samples of output column c of the pass from the mixed rows (upper and lower of sample
// row 0, then of sample row 1), each mixed down with twice its sample row's weight, and the two
// sample rows averaged. kFlat: both weights are 0, each sample is its upper row's value, and the
// lower rows are not read.
template <bool kFlat>
[[gnu::always_inline]] inline __m128i AverageSampleRows(const uint16_t* const (&mixed)[4],
                                                        const __m128i (&twice_fy)[2], uint32_t c) {
  auto row = [&mixed, c](int i) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(mixed[i] + static_cast<size_t>(c) * 8));
  };
  if constexpr (kFlat) {
    return _mm_avg_epu16(row(0), row(2));
  } else {
    return _mm_avg_epu16(MixLanes16(row(0), row(1), twice_fy[0]),
                         MixLanes16(row(2), row(3), twice_fy[1]));
  }
}

// Output columns c and c + 1: the even and the odd sample of each averaged, in 16-bit lanes.
template <bool kFlat>
[[gnu::always_inline]] inline __m128i TwoPixels(const uint16_t* const (&mixed)[4],
                                                const __m128i (&twice_fy)[2], uint32_t c) {
  const __m128i a = AverageSampleRows<kFlat>(mixed, twice_fy, c);
  const __m128i b = AverageSampleRows<kFlat>(mixed, twice_fy, c + 1);
  return _mm_avg_epu16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
}

// Output columns 0 .. count - 1 of the pass from its mixed rows, four at a time (the mixed rows
// reach the next multiple of four).
template <bool kFlat>
void AverageRow(uint8_t* out, const uint16_t* const (&mixed)[4], const __m128i (&twice_fy)[2],
                uint32_t count) {
  uint32_t c = 0;
  auto four = [&](uint32_t c) {
    return _mm_packus_epi16(TwoPixels<kFlat>(mixed, twice_fy, c),
                            TwoPixels<kFlat>(mixed, twice_fy, c + 2));
  };
  for (; c + 4 <= count; c += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<size_t>(c) * 4), four(c));
  if (c < count) {
    alignas(16) uint8_t tail[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(tail), four(c));
    std::memcpy(out + static_cast<size_t>(c) * 4, tail, static_cast<size_t>(count - c) * 4);
  }
}

void ResampleBilinearSse2Body(WorkerJob& job) {
  // A pair needs a second pixel in the row.
  if (job.source_row_pixels < 2 || job.source_rows == 0) {
    ResampleBilinearPlain(job);
    return;
  }
  const uint32_t width = job.output_width / 100;
  const ColumnSpan columns = ClipColumns(job, width, kScaleTableSize / 2);
  for (uint32_t r = job.first_row; r < job.end_row; ++r)
    ZeroOutsideColumns(job.output + static_cast<size_t>(r) * width * 4, columns, width);
  const int64_t origin_x = job.source_x / 100;
  const int64_t last_column = static_cast<int64_t>(job.source_row_pixels) - 1;
  const size_t stride = static_cast<size_t>(job.source_row_pixels) * 4;
  const SampleRows sample_rows(job);
  SampleColumns sample_columns;
  MixedRows mixed_rows;
  for (uint32_t first = columns.first; first < columns.end; first += kPassColumns) {
    const uint32_t count = std::min(kPassColumns, columns.end - first);
    const uint32_t samples =
        FillSampleColumns(sample_columns, origin_x, last_column, 2 * first, 2 * count);
    mixed_rows.Clear();
    for (uint32_t r = job.first_row; r < job.end_row; ++r) {
      const SampleRow row0 = sample_rows.At(r, 0), row1 = sample_rows.At(r, 1);
      // A row below with no weight is not read.
      const int64_t needed[4] = {row0.upper, row0.fy ? row0.lower : row0.upper, row1.upper,
                                 row1.fy ? row1.lower : row1.upper};
      const uint16_t* mixed[4];
      for (int i = 0; i < 4; ++i)
        mixed[i] = mixed_rows.Get(needed[i], needed, job.source, stride, sample_columns, samples);
      const __m128i twice_fy[2] = {_mm_set1_epi16(static_cast<int16_t>(2 * row0.fy)),
                                   _mm_set1_epi16(static_cast<int16_t>(2 * row1.fy))};
      uint8_t* out = job.output + (static_cast<size_t>(r) * width + first) * 4;
      if (row0.fy == 0 && row1.fy == 0) {
        AverageRow<true>(out, mixed, twice_fy, count);
      } else {
        AverageRow<false>(out, mixed, twice_fy, count);
      }
    }
  }
}

}  // namespace

const WorkerJobFn ResampleBilinearSse2 = ResampleBilinearSse2Body;
#else
const WorkerJobFn ResampleBilinearSse2 = nullptr;
#endif

void JobResampleBilinear(WorkerJob& job) {
  // Every x86 build has SSE2 (the i686 one is compiled for it); other processors take the plain
  // job.
#if defined(__SSE2__)
  ResampleBilinearSse2Body(job);
#else
  ResampleBilinearPlain(job);
#endif
}

}  // namespace qv
