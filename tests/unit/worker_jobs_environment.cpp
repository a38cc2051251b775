// Every test binary runs with the worker jobs entered, as start-up enters them before the first
// frame.
#include <gtest/gtest.h>

#include "graphics/blend_jobs.h"
#include "graphics/codecs/qcg_decoder.h"
#include "graphics/kernels/box_downscale.h"
#include "graphics/kernels/scale_jobs.h"

namespace qv {
namespace {

class WorkerJobsEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    RegisterBlendJobs();
    RegisterScaleJobs();
    RegisterBoxDownscaleJob();
    RegisterQcgJobs();
  }
};

testing::Environment* const kWorkerJobs =
    testing::AddGlobalTestEnvironment(new WorkerJobsEnvironment);

}  // namespace
}  // namespace qv
