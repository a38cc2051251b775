// A clean script engine over a fresh data folder (with its "qvbin" folder), for tests that load
// and run compiled data.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "app/world.h"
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
#include "tools/script_compiler/script_compiler.h"

namespace qv {

class ScriptEngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    BuildPackNameTableAndScriptKey(&gDataKeys);
    InitEngineTables();
    ASSERT_EQ(CreateSystemObjects(64, 32), 0);
    folder_.Folder("qvbin");
  }
  void TearDown() override { ResetEngineState(); }
  // Compiles the scripts with the script writer, puts the compiled files in the data folder and
  // loads them as start-up does. 0, or -1 when loading failed.
  int CompileAndLoad(const ScriptSources& sources) {
    std::vector<CompiledFile> files;
    std::string error;
    EXPECT_EQ(CompileScripts(sources, &files, &error), 0) << error;
    for (const CompiledFile& file : files) folder_.Write(file.name, file.bytes);
    const int result = LoadScriptData();
    if (unchecked_args_) {
      for (CommandDef& command : gScripts.defs.commands)
        for (ArgDef& arg : command.args) arg.check_kind = 0;
      CommandDefsChanged();
    }
    return result;
  }
  // Compiles MAIN as the only script, ending in a loop that waits a frame at a time, and runs one
  // pass.
  void RunMain(const std::string& main) {
    ScriptSources sources;
    sources.scripts = {{"main.txt", main + "\nlabel HALT\nwait(frames = 1)\njump HALT\n"}};
    ASSERT_EQ(CompileAndLoad(sources), 0) << gErrorReport.last_text;
    RunPass();
  }
  // One frame's pass of the scheduler over the task tree.
  void RunPass() {
    ++gLoop.scheduler_pass_count;
    RunTaskTree(&gObjects.tasks.root);
  }
  TestFolder folder_;
  // Loads the command definitions without their range checks, as a game's own definition file
  // may give them: for tests of what a command does with a value its own checks would refuse.
  bool unchecked_args_ = false;
};

}  // namespace qv
