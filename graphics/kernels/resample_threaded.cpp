// Bilinear scaling with two samples per output pixel in each direction, averaged: the column
// positions are computed here once, the rows are split over the workers (job 41), which compute
// their own sample rows.
#include <cstddef>

#include "graphics/kernels/frame_scalers.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/kernels/scale_jobs.h"
#include "graphics/kernels/scale_tables.h"
#include "graphics/picture/cg_scaling.h"
#include "graphics/worker_pool.h"

namespace qv {

void ResampleCgThreaded(uint8_t* destination, const uint8_t* source, int32_t sx0, int32_t sy0,
                        int32_t sx1, int32_t sy1, int32_t source_width, int32_t source_height,
                        int32_t w100, int32_t h100) {
  const BilinearGeometry g = MakeBilinearGeometry(sx0, sy0, sx1, sy1, w100, h100);
  // Two column entries per output column must fit the table.
  if (!destination || g.width <= 0 || g.height <= 0 || g.width > kScaleTableSize / 2 ||
      g.height > kScaleTableSize)
    return;
  const size_t stride = static_cast<size_t>(g.width) * 4;
  const size_t bytes = stride * static_cast<size_t>(g.height);
  // Positions relative to an origin farther out than this would not fit the 32-bit table.
  if (!source || source_width <= 0 || source_height <= 0 || g.origin_x < -kMaxScaleOrigin ||
      g.origin_x > kMaxScaleOrigin || g.origin_y < -kMaxScaleOrigin ||
      g.origin_y > kMaxScaleOrigin) {
    RowZero(destination, bytes);
    return;
  }

  const ScaleRange rows = ScanScaleRange(g.height, source_height, [&g](int32_t j) {
    return g.origin_y + (ScalePosition(g.span_y, j, g.before_y, g.divisor_y, g.after_y) >> 8);
  });
  const ScaleRange columns = ScanScaleRange(g.width, source_width, [&g](int32_t i) {
    return g.origin_x + (ScalePosition(g.span_x, i, g.before_x, g.divisor_x, g.after_x) >> 8);
  });
  if (rows.empty() || columns.empty()) {
    RowZero(destination, bytes);
    return;
  }

  // The sample columns: twice as many positions over the same span, each with its fraction
  // sharpened by the weight curve.
  int64_t divisor = 2 * static_cast<int64_t>(w100) - 100;
  if (divisor == 0) divisor = 100;
  for (int32_t j = 0; j < 2 * g.width; ++j) {
    const int64_t x = ScalePosition(g.span_x, j, g.before_x, divisor, g.after_x);
    ScaleColumnTable[j] = static_cast<uint32_t>((x & ~int64_t{255}) | ScaleWeightCurve[x & 255]);
  }

  ZeroOutsideRows(destination, g.width, g.height, rows);

  WorkerJob model = ScaleJobModel(kJobResampleBilinear, columns, sx0, sy0, source, source_width,
                                  source_height, destination, w100, h100);
  model.source_bottom = sy1;
  DispatchRowBands(model, static_cast<uint32_t>(rows.start),
                   static_cast<uint32_t>(rows.end - rows.start),
                   RowBandCount(static_cast<uint32_t>(rows.end - rows.start)));
}

}  // namespace qv
