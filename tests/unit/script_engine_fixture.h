// A clean script engine over a fresh data folder (with its "qvbin" folder), for tests that load
// and run compiled data.
#pragma once

#include <gtest/gtest.h>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/main_loop.h"
#include "foundation/pack_index.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "script/engine_tables.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "tests/unit/test_folder.h"

namespace qv {

class ScriptEngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorReport();
    ResetPackIndex();
    ResetScriptSet();
    ResetScheduler();
    ResetVariables();
    gStartup = StartupState();
    StopFlag = 0;
    gLoop = LoopState();
    BuildPackNameTableAndScriptKey(&gDataKeys);
    InitEngineTables();
    ASSERT_EQ(CreateSystemObjects(64, 32), 0);
    folder_.Folder("qvbin");
  }
  void TearDown() override {
    ReleaseSystemObjects();
    ResetVariables();
    ResetScriptSet();
    StopFlag = 0;
  }
  TestFolder folder_;
};

}  // namespace qv
