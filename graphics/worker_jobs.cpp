// The jobs a worker can run, by code. Each job lives with the subsystem whose work it does; this
// is the one list of them.
#include "graphics/worker_pool.h"

#include "graphics/blend_jobs.h"
#include "graphics/box_downscale.h"
#include "graphics/qcg_decoder.h"
#include "graphics/scale_jobs.h"

namespace qv {

void RunWorkerJob(WorkerJob& job) {
  switch (job.code) {
    case kJobScaleNearest:
      JobScaleNearest(job);
      break;
    case kJobResampleRows:
      JobResampleRows(job);
      break;
    case kJobResampleBilinear:
      JobResampleBilinear(job);
      break;
    case kJobBoxDownscale:
      JobBoxDownscale(job);
      break;
    case kJobBlendRows:
    case kJobBlendRowsMask:
    case kJobBlendRowsAlpha:
    case kJobBlendRowsMaskAlpha:
      JobBlendRows(job);
      break;
    case kJobInflateHalf:
      if (job.index < 2) InflateQcgStream(job.qcg, static_cast<int>(job.index));
      break;
    default:
      break;  // a code no job answers to does nothing
  }
}

}  // namespace qv
