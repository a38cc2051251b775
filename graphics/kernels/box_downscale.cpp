/*
 * Averages square blocks of four-byte pixels, channel by channel, into the band of output rows
 * given by the job, handing the two-to-one case to RowHalve.
 */
#include "graphics/kernels/box_downscale.h"

#include <cstddef>
#include <cstdint>

#include "graphics/kernels/row_ops.h"
#include "graphics/worker_pool.h"

namespace qv {

void JobBoxDownscale(WorkerJob& job) {
  const uint32_t width = job.output_width;
  // Rules out a division by zero twice: width 0 here, and a factor of 0, which would make area 0.
  if (width == 0 || job.source_row_pixels < width) return;
  // A remainder is dropped: 1000 over 300 gives 3, and the last 100 pixels of the span go unread.
  const uint32_t factor = job.source_row_pixels / width;
  const size_t source_stride = static_cast<size_t>(job.source_row_pixels) * 4;
  const size_t output_stride = static_cast<size_t>(width) * 4;
  for (uint32_t r = job.first_row; r < job.end_row; ++r) {
    uint8_t* out = job.output + r * output_stride;
    const uint8_t* block_row =
        job.source + (static_cast<size_t>(job.source_y) + size_t{factor} * r) * source_stride +
        static_cast<size_t>(job.source_x) * 4;
    if (factor == 2) {
      RowHalve(out, block_row, job.source_row_pixels, width);
      continue;
    }
    const uint64_t area = uint64_t{factor} * factor;
    for (uint32_t x = 0; x < width; ++x) {
      uint64_t sum[4] = {0, 0, 0, 0};  // a block of 8192 x 8192 bytes overflows 32 bits
      for (uint32_t i = 0; i < factor; ++i) {
        const uint8_t* p = block_row + i * source_stride + static_cast<size_t>(factor) * x * 4;
        for (uint32_t j = 0; j < factor; ++j, p += 4)
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
      }
      // Truncates rather than rounds: a sum of 1000 at factor 3 gives 1000 / 9 = 111.
      for (int c = 0; c < 4; ++c) out[x * 4 + c] = static_cast<uint8_t>(sum[c] / area);
    }
  }
}

void RegisterBoxDownscaleJob() { RegisterWorkerJob(kJobBoxDownscale, JobBoxDownscale); }

}  // namespace qv
