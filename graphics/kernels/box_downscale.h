// Shrinking a picture by a whole factor: each output pixel is the average of a square block of
// source pixels (a plain copy at factor 1).
#pragma once

namespace qv {

struct WorkerJob;

// Job 42 over its band of output rows. The factor is the source row length over the output width;
// a factor of 2 takes the row primitive's 2 x 2 average, any other the truncated mean of the block.
void JobBoxDownscale(WorkerJob& job);
// Enters job 42 into the worker job table.
void RegisterBoxDownscaleJob();

}  // namespace qv
