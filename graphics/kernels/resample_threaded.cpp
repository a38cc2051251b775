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
  if (!destination || g.x.size <= 0 || g.y.size <= 0 || g.x.size > kScaleTableSize / 2 ||
      g.y.size > kScaleTableSize)
    return;
  const size_t stride = static_cast<size_t>(g.x.size) * 4;
  const size_t bytes = stride * static_cast<size_t>(g.y.size);
  // Positions relative to an origin farther out than this would not fit the 32-bit table.
  if (!source || source_width <= 0 || source_height <= 0 || g.x.origin < -kMaxScaleOrigin ||
      g.x.origin > kMaxScaleOrigin || g.y.origin < -kMaxScaleOrigin ||
      g.y.origin > kMaxScaleOrigin) {
    RowZero(destination, bytes);
    return;
  }

  const ScaleRange rows =
      ScanScaleRange(g.y.size, source_height, [&g](int32_t j) { return g.y.SourcePixel(j); });
  const ScaleRange columns =
      ScanScaleRange(g.x.size, source_width, [&g](int32_t i) { return g.x.SourcePixel(i); });
  if (rows.empty() || columns.empty()) {
    RowZero(destination, bytes);
    return;
  }

  // The sample columns: twice as many positions over the same span, each with its fraction
  // sharpened by the weight curve.
  const BilinearAxis samples = MakeBilinearAxis(sx0, sx1, w100, 2);
  for (int32_t j = 0; j < 2 * g.x.size; ++j) {
    const int64_t x = samples.Position(j);
    ScaleColumnTable[j] = static_cast<uint32_t>((x & ~int64_t{255}) | ScaleWeightCurve[x & 255]);
  }

  ZeroOutsideRows(destination, g.x.size, g.y.size, rows);

  WorkerJob model = ScaleJobModel(kJobResampleBilinear, columns, sx0, sy0, source, source_width,
                                  source_height, destination, w100, h100);
  model.source_bottom = sy1;
  DispatchRowBands(model, static_cast<uint32_t>(rows.start),
                   static_cast<uint32_t>(rows.end - rows.start),
                   RowBandCount(static_cast<uint32_t>(rows.end - rows.start)));
}

}  // namespace qv
