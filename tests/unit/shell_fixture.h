// The whole engine started through the start-up order over a fresh data folder, on the headless
// twins of the shell, and shut down and cleaned after the test. The twin records the verbs it is
// asked for from the moment the test starts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "app/shell.h"
#include "app/startup_sequence.h"
#include "app/world.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/frame_pacing.h"
#include "foundation/main_loop.h"
#include "foundation/pack_index.h"
#include "foundation/platform.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/unit/test_folder.h"
#include "tools/script_compiler/script_compiler.h"

namespace qv {

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    SetNativeEnginePaths(folder_.path(), "qvengine", &gPaths);
    gHeadlessPlatform.time_fixed = true;
    gHeadlessPlatform.time_ms = 1000;
    gNullShell.record = true;
  }
  void TearDown() override {
    ShutdownEngine();
    ResetState();
  }
  static void ResetState() {
    gNullShell = NullShell();
    ResetEngineState();
  }
  // Compiles the game (its project configuration and one script) into the data folder.
  void WriteGame(const std::string& project, const std::string& script) {
    ScriptSources sources;
    sources.has_project = true;
    sources.project = {"project.cfg", project};
    sources.scripts.push_back({"main.txt", script});
    std::vector<CompiledFile> files;
    std::string error;
    ASSERT_EQ(CompileScripts(sources, &files, &error), 0) << error;
    folder_.Folder("qvbin");
    for (const CompiledFile& file : files) folder_.Write(file.name, file.bytes);
  }
  // The verbs recorded so far, and the record emptied.
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    calls.swap(gNullShell.calls);
    return calls;
  }
  TestFolder folder_;
  HeadlessLogCapture log_;
};

}  // namespace qv
