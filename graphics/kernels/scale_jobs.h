// The scaling jobs a worker runs over its band of output rows, with the positions the dispatching
// scaler left in the shared tables (scale_tables.h). The columns of each row outside the job's
// column range are zeroed. The dispatcher has clipped its ranges so that every row and column the
// jobs read lies inside the source; a bilinear neighbour beyond the last column or row is the edge
// pixel itself.
#pragma once

#include <cstdint>

#include "graphics/kernels/scale_tables.h"
#include "graphics/worker_pool.h"

namespace qv {

// Job 11: output (c, r) = source (source_x + ScaleColumnTable[c], source_y + ScaleRowTable[r]).
void JobScaleNearest(WorkerJob& job);
// Job 21: bilinear rows; ScaleColumnTable holds byte offsets of the left sample from the origin's
// column and ScaleColumnWeights the curved weights. Row positions are recomputed per row.
void JobResampleRows(WorkerJob& job);
// Job 41: bilinear with two samples per output pixel in each direction, averaged; ScaleColumnTable
// holds the 1/256-pixel positions of the 2 x width sample columns. Its dispatcher may round a
// sample onto a row or column just outside the picture, so here every sample is kept inside.
void JobResampleBilinear(WorkerJob& job);
// Job 41 one sample at a time: the reference for the vector version and the job where the build
// has no SSE2.
void ResampleBilinearPlain(WorkerJob& job);
// The same with SSE2 integer instructions, byte for byte; null where the build has no SSE2.
extern const WorkerJobFn ResampleBilinearSse2;
// What a scaling dispatcher shares with the others: zeroing the destination rows above and below
// the range it draws, and the job fields every scaling job reads (the output size in the unit of
// the job).
void ZeroOutsideRows(uint8_t* destination, int32_t width, int32_t height, ScaleRange rows);
WorkerJob ScaleJobModel(WorkerJobCode code, ScaleRange columns, int32_t x0, int32_t y0,
                        const uint8_t* source, int32_t source_width, int32_t source_height,
                        uint8_t* destination, int32_t output_width, int32_t output_height);

// Enters jobs 11, 21 and 41 into the worker job table.
void RegisterScaleJobs();

// One output row of job 21 over columns first..end-1. upper and lower are the two source rows;
// origin is the byte offset of the origin's column in them (negative when it lies left of the
// picture) and last the byte offset of the last column; fy is the vertical weight. Per channel:
// min(255, (h_upper x (256 - fy) >> 16) + (h_lower x fy >> 16)), h being the horizontal mix
// p_left x (256 - fx) + p_right x fx before any shift.
using ResampleRowFunction = void (*)(uint8_t* out, const uint8_t* upper, const uint8_t* lower,
                                     int64_t origin, int64_t last, const uint32_t* offsets,
                                     const uint64_t* weights, uint32_t first, uint32_t end,
                                     uint32_t fy);
void ResampleRowPlain(uint8_t* out, const uint8_t* upper, const uint8_t* lower, int64_t origin,
                      int64_t last, const uint32_t* offsets, const uint64_t* weights,
                      uint32_t first, uint32_t end, uint32_t fy);
// The same with SSE2 integer instructions, byte for byte; null where the build has no SSE2.
extern const ResampleRowFunction ResampleRowSse2;

}  // namespace qv
