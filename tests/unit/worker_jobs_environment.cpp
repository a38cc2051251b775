// Every test binary runs with the worker jobs entered, as start-up enters them before the first
// frame.
#include <gtest/gtest.h>

#include "graphics/blend_jobs.h"
#include "graphics/box_downscale.h"
#include "graphics/qcg_decoder.h"
#include "graphics/scale_jobs.h"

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
