// The one reset every test starts from: a used engine (trees, windows, frame buffer, variables,
// workers, a failed report and changed settings) comes back to its defaults, and what the records
// owned is freed (the leak checker sees anything left behind).
#include <gtest/gtest.h>

#include "app/engine_reset.h"
#include "app/world.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/main_loop.h"
#include "foundation/platform.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/worker_pool.h"
#include "script/scheduler.h"
#include "script/variables.h"

namespace qv {
namespace {

TEST(EngineReset, AUsedEngineComesBackToItsDefaults) {
  ResetEngineState();
  ASSERT_EQ(CreateSystemObjects(64, 32), 0);
  ASSERT_EQ(CreateWindowRecords(), 0);
  ASSERT_EQ(AttachMainWindowLayerRoot(), 0);
  gFrame.width = 16;
  gFrame.height = 8;
  ASSERT_EQ(ReallocFrameBuffer(), 0);
  ASSERT_EQ(AllocVariableTable(1010), 0);
  const uint32_t two[] = {2};
  ASSERT_EQ(VarAllocate(FindVariable(1000), kVarTypeString, 1, two), 0);
  ASSERT_EQ(VarSetString(1000, 1, "text"), 0);
  ASSERT_EQ(StartWorkers(2), 0);
  gFileCache.groups[0].push_back({"a.png", 1, {1, 2, 3}});
  gExtensionOrders.image[0] = 5;
  gSettings = EngineSettings();
  gSettings.use_sse = !gSettings.use_sse;
  gEngineConfig.client_width = 800;
  gDisplay.full_screen_active = 1;
  gLoop.frame_call_count = 9;
  gStartup.screen_saver_mode = 1;
  gScheduler.paused = 1;
  gHeadlessPlatform.window_active = false;
  gWindowEvents.close_request = 1;
  ReportErrorF(104010, true, {"x"});
  ASSERT_EQ(StopFlag.load(), 1);

  ResetEngineState();

  EXPECT_FALSE(gObjects.created);
  EXPECT_EQ(gObjects.layers.root.first_child, nullptr);
  EXPECT_EQ(gWindowRecords[0], nullptr);
  EXPECT_EQ(WindowExists[0], -1);
  EXPECT_EQ(gFrame.buffer, nullptr);
  EXPECT_EQ(gFrame.width, 0);
  EXPECT_EQ(gVariables.count, 0u);
  EXPECT_EQ(WorkerCount(), 1);
  EXPECT_TRUE(gFileCache.groups[0].empty());
  EXPECT_EQ(gExtensionOrders.image[0], 1);
  EXPECT_EQ(gSettings.use_sse, EngineSettings().use_sse);
  EXPECT_EQ(gEngineConfig.client_width, 640);
  EXPECT_EQ(gDisplay.full_screen_active, 0);
  EXPECT_EQ(gLoop.frame_call_count, 0u);
  EXPECT_EQ(gStartup.screen_saver_mode, 0);
  EXPECT_EQ(gScheduler.paused, 0);
  EXPECT_TRUE(gHeadlessPlatform.window_active);
  EXPECT_EQ(gWindowEvents.close_request, 0);
  EXPECT_EQ(gErrorReport.last_number, 0u);
  EXPECT_FALSE(gErrorReport.dialog_shown);
  EXPECT_EQ(StopFlag.load(), 0);

  // A second reset of a clean engine is harmless.
  ResetEngineState();
  EXPECT_FALSE(gObjects.created);
}

}  // namespace
}  // namespace qv
