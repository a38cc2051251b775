/*
 * Fills a worker's band of destination rows from positions looked up in the shared tables, either
 * copying one source pixel per output pixel or mixing its four neighbours. Each job clips its
 * column range once, then for each row zeroes what lies outside that range before drawing the
 * rest. The bilinear job works out the two source rows and the vertical weight itself and passes
 * them to a row function chosen at compile time. The tables are only read here, so they must be
 * filled before the jobs run.
 */
#include "graphics/kernels/scale_jobs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/kernels/frame_scalers.h"
#include "graphics/kernels/scale_jobs_internal.h"
#include "graphics/kernels/scale_lanes.h"
#include "graphics/kernels/scale_tables.h"
#include "graphics/worker_pool.h"

namespace qv {

namespace {

#if defined(__SSE2__)
void ResampleRowSse2Body(uint8_t* out, const uint8_t* upper, const uint8_t* lower, int64_t origin,
                         int64_t last, const uint32_t* offsets, const uint64_t* weights,
                         uint32_t first, uint32_t end, uint32_t fy) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  const __m128i weight_upper = _mm_set1_epi16(static_cast<int16_t>(256 - fy));
  const __m128i weight_lower = _mm_set1_epi16(static_cast<int16_t>(fy));
  for (uint32_t c = first; c < end; ++c) {
    // Offsets are stored modulo 2^32, so the signed cast is what lets a sample lie left of the
    // origin: 0xFFFFFFFC becomes -4, and with origin 8 gives byte 4.
    const int64_t left = origin + static_cast<int32_t>(offsets[c]);
    // The two neighbours side by side: one 8-byte load, except at the last column, whose right
    // neighbour is itself.
    __m128i up, down;
    // At the last column an 8-byte load would run 4 bytes past the row, and past the whole picture
    // on its bottom row.
    if (left < last) {
      up = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + left));
      down = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + left));
    } else {
      int32_t word;
      std::memcpy(&word, upper + left, 4);
      up = _mm_shuffle_epi32(_mm_cvtsi32_si128(word), 0);
      std::memcpy(&word, lower + left, 4);
      down = _mm_shuffle_epi32(_mm_cvtsi32_si128(word), 0);
    }
    // Lanes 0-3 the left pixel, 4-7 the right one; weights (256 - fx) x 4, then fx x 4.
    up = _mm_unpacklo_epi8(up, zero);
    down = _mm_unpacklo_epi8(down, zero);
    const __m128i fx = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + c));
    const __m128i mix = _mm_unpacklo_epi64(_mm_sub_epi16(full, fx), fx);
    // Each product is at most 255 x 256 and the two add up to at most that: no lane overflows.
    __m128i h_up = _mm_mullo_epi16(up, mix);
    // Folds the right pixel's products onto the left's; the upper four lanes are leftovers that
    // the final 4-byte store drops.
    h_up = _mm_add_epi16(h_up, _mm_srli_si128(h_up, 8));
    __m128i h_down = _mm_mullo_epi16(down, mix);
    h_down = _mm_add_epi16(h_down, _mm_srli_si128(h_down, 8));
    // Each row's share is truncated separately, as in ResampleRowPlain: 255 in both rows at fy 128
    // gives 127 + 127 = 254. Adding before the shift would break the byte-for-byte match.
    const __m128i sum =
        _mm_add_epi16(_mm_mulhi_epu16(h_up, weight_upper), _mm_mulhi_epu16(h_down, weight_lower));
    const int32_t pixel = _mm_cvtsi128_si32(_mm_packus_epi16(sum, sum));
    std::memcpy(out + static_cast<size_t>(c) * 4, &pixel, 4);
  }
}
#endif

}  // namespace

void ResampleRowPlain(uint8_t* out, const uint8_t* upper, const uint8_t* lower, int64_t origin,
                      int64_t last, const uint32_t* offsets, const uint64_t* weights,
                      uint32_t first, uint32_t end, uint32_t fy) {
  for (uint32_t c = first; c < end; ++c) {
    const int64_t left = origin + static_cast<int32_t>(offsets[c]);
    const int64_t right = left < last ? left + 4 : left;
    const uint32_t fx = static_cast<uint32_t>(weights[c] & 0xFFFF);
    for (int channel = 0; channel < 4; ++channel) {
      const uint32_t h_up = upper[left + channel] * (256 - fx) + upper[right + channel] * fx;
      const uint32_t h_down = lower[left + channel] * (256 - fx) + lower[right + channel] * fx;
      // The largest product, 65280 x 256, fits in 32 bits.
      const uint32_t value = ((h_up * (256 - fy)) >> 16) + ((h_down * fy) >> 16);
      out[static_cast<size_t>(c) * 4 + channel] = static_cast<uint8_t>(std::min(value, 255u));
    }
  }
}

#if defined(__SSE2__)
// The header's extern declaration gives this const external linkage; without it the name would be
// local to this file.
const ResampleRowFunction ResampleRowSse2 = ResampleRowSse2Body;
#else
const ResampleRowFunction ResampleRowSse2 = nullptr;
#endif

namespace {
// Every x86 build has SSE2 (the i686 one is compiled for it); other processors take the plain row.
#if defined(__SSE2__)
constexpr ResampleRowFunction kResampleRow = ResampleRowSse2Body;
#else
constexpr ResampleRowFunction kResampleRow = ResampleRowPlain;
#endif
}  // namespace

void JobScaleNearest(WorkerJob& job) {
  const uint32_t width = job.output_width;
  const ColumnSpan columns = ClipColumns(job, width, kScaleTableSize);
  const size_t stride = static_cast<size_t>(job.source_row_pixels) * 4;
  // Rows are looked up in ScaleRowTable, so they are capped at its size; JobResampleRows computes
  // its rows and needs no cap.
  const uint32_t end_row = std::min<uint32_t>(job.end_row, kScaleTableSize);
  for (uint32_t r = job.first_row; r < end_row; ++r) {
    uint8_t* out = job.output + static_cast<size_t>(r) * width * 4;
    ZeroOutsideColumns(out, columns, width);
    // Unsigned wraparound undoes negative entries: source_y 10 plus 0xFFFFFFFD gives row 7.
    const uint32_t sy = static_cast<uint32_t>(job.source_y) + ScaleRowTable[r];
    const uint8_t* row = job.source + stride * sy;
    for (uint32_t c = columns.first; c < columns.end; ++c) {
      const uint32_t sx = static_cast<uint32_t>(job.source_x) + ScaleColumnTable[c];
      CopyPixel(out + static_cast<size_t>(c) * 4, row + static_cast<size_t>(sx) * 4);
    }
  }
}

void JobResampleRows(WorkerJob& job) {
  // This job takes output_width and source_x in hundredths of a pixel: 64000 means 640 pixels. The
  // row stride must use the divided width.
  const uint32_t width = job.output_width / 100;
  const ColumnSpan columns = ClipColumns(job, width, kScaleTableSize);
  // Only the vertical axis is needed: columns come from the tables.
  const BilinearAxis rows =
      MakeBilinearAxis(job.source_y, job.source_bottom, static_cast<int32_t>(job.output_height));
  const size_t stride = static_cast<size_t>(job.source_row_pixels) * 4;
  const int64_t origin = static_cast<int64_t>(job.source_x / 100) * 4;
  const int64_t last = (static_cast<int64_t>(job.source_row_pixels) - 1) * 4;
  for (uint32_t r = job.first_row; r < job.end_row; ++r) {
    uint8_t* out = job.output + static_cast<size_t>(r) * width * 4;
    ZeroOutsideColumns(out, columns, width);
    const int64_t y = rows.Position(r);
    // Positions are in 1/256 row: y = 640 is 2 rows down with weight 128 for the lower one.
    const int64_t sy = rows.origin + (y >> 8);
    const uint8_t* upper = job.source + stride * static_cast<size_t>(sy);
    const uint8_t* lower = sy + 1 < job.source_rows ? upper + stride : upper;
    kResampleRow(out, upper, lower, origin, last, ScaleColumnTable.data(),
                 ScaleColumnWeights.data(), columns.first, columns.end,
                 static_cast<uint32_t>(y & 255));
  }
}

// Each code must stay paired with the function that reads the tables as its dispatcher fills them:
// JobScaleNearest expects whole-pixel columns, JobResampleRows byte offsets.
void RegisterScaleJobs() {
  RegisterWorkerJob(kJobScaleNearest, JobScaleNearest);
  RegisterWorkerJob(kJobResampleRows, JobResampleRows);
  RegisterWorkerJob(kJobResampleBilinear, JobResampleBilinear);
}

}  // namespace qv
