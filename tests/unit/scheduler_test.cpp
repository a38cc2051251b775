#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/main_loop.h"
#include "foundation/platform.h"
#include "script/scheduler.h"
#include "script/script_loader.h"

namespace qv {
namespace {

// What the fake handlers saw: "task:instruction" per call.
std::vector<std::string> gCalls;

void Record() {
  gCalls.push_back(std::string(CurrentTask.node->name) + ":" +
                   std::to_string(CurrentTask.instruction));
}
int8_t Step() {
  Record();
  return 0;
}
int8_t WaitOneFrame() {
  Record();
  CurrentTask.task->frames_to_wait = 1;
  return -1;
}
int8_t WaitTwoFrames() {
  Record();
  CurrentTask.task->frames_to_wait = 2;
  return -1;
}
int8_t WaitZeroFrames() {  // a wait of 0 does not yield
  Record();
  return 0;
}
// Moves the running task's sibling "a" behind it, shifting positions during the pass.
int8_t ReorderAndYield() {
  Record();
  ObjectNode* parent = CurrentTask.node->parent;
  ObjectNode* a = FindObjectByPath(parent, "a", FindMode::kObject);
  TreeNodeUnlink(a);
  InsertChildOrdered(parent, a, 0);
  CurrentTask.task->frames_to_wait = 1;
  return -1;
}

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    gCalls.clear();
    root_ = ObjectNode{};
  }
  void TearDown() override {
    while (ObjectNode* child = root_.first_child) FreeNode(child);
    ResetEngineState();
  }
  void FreeNode(ObjectNode* node) {
    while (ObjectNode* child = node->first_child) FreeNode(child);
    TreeNodeUnlink(node);
    FreeScriptTask(static_cast<ScriptTask*>(node->payload));
    FreeObjectNode(node);
  }
  LoadedScript* Script(std::vector<CmdHandler> handlers) {
    auto script = std::make_unique<LoadedScript>();
    script->present = true;
    script->code.instruction_count = static_cast<uint32_t>(handlers.size());
    script->handlers = std::move(handlers);
    scripts_.push_back(std::move(script));
    return scripts_.back().get();
  }
  ScriptTask* Task(const std::string& path, LoadedScript* script, int64_t key = 0) {
    ObjectNode* node = CreateObjectNode(&root_, path, false, key);
    ScriptTask* task = CreateScriptTask(node);
    task->script = script;
    return task;
  }
  void Frame() {
    ++gLoop.scheduler_pass_count;
    RunTaskTree(&root_);
  }
  // The headless twin's clock, which moves only when the test moves it (the reset restores the
  // steady one).
  static void UseFixedClock(uint32_t ms) {
    gHeadlessPlatform.time_fixed = true;
    gHeadlessPlatform.time_ms = ms;
  }
  ObjectNode root_{};
  std::vector<std::unique_ptr<LoadedScript>> scripts_;
};

TEST_F(SchedulerTest, TasksRunLastChildFirstUntilTheyYield) {
  LoadedScript* script = Script({Step, WaitOneFrame, Step, WaitTwoFrames, Step, WaitOneFrame});
  Task("a", script, 1);
  Task("b", script, 2);
  Frame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"b:0", "b:1", "a:0", "a:1"}));
  gCalls.clear();
  Frame();  // a wait of one frame resumes in the very next frame
  EXPECT_EQ(gCalls, (std::vector<std::string>{"b:2", "b:3", "a:2", "a:3"}));
  gCalls.clear();
  Frame();  // two frames: nothing in the next one
  EXPECT_TRUE(gCalls.empty());
  Frame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"b:4", "b:5", "a:4", "a:5"}));
}

TEST_F(SchedulerTest, WaitZeroDoesNotYield) {
  Task("a", Script({WaitZeroFrames, WaitOneFrame}));
  Frame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:0", "a:1"}));
}

TEST_F(SchedulerTest, ATaskShiftedDuringThePassIsNotRunTwice) {
  LoadedScript* script = Script({ReorderAndYield, WaitOneFrame});
  Task("a", Script({WaitOneFrame, WaitOneFrame}), 1);
  Task("b", script, 2);
  Frame();  // b runs first and moves a to the front; a still runs once
  EXPECT_EQ(gCalls, (std::vector<std::string>{"b:0", "a:0"}));
}

TEST_F(SchedulerTest, FoldersWithRunBytesOffSuspendTheirTasks) {
  ObjectNode* folder = CreateObjectNode(&root_, "f", true, 0);
  ScriptTask* folder_task = CreateScriptTask(folder);
  Task("f/inner", Script({WaitOneFrame, WaitOneFrame}));
  folder_task->run_b = 0;
  Frame();
  EXPECT_TRUE(gCalls.empty());
  folder_task->run_b = 1;
  Frame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"inner:0"}));
}

TEST_F(SchedulerTest, MillisecondWaitsWakeAtTheirTime) {
  UseFixedClock(0xFFFFFF00u);  // the wait spans the 32-bit clock's wrap
  ScriptTask* task = Task("a", Script({Step, WaitOneFrame}));
  task->wake_time = 0xFFFFFF00u + 60000;
  gHeadlessPlatform.time_ms += 59999;
  Frame();
  EXPECT_TRUE(gCalls.empty());
  gHeadlessPlatform.time_ms += 1;  // reached
  Frame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:0", "a:1"}));
  EXPECT_EQ(task->wake_time, 0u);
}

TEST_F(SchedulerTest, RunningOffTheScriptOrAMissingScriptIsReported) {
  Task("a", Script({Step}));
  Frame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:0"}));
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(gErrorReport.last_number, 900000u);
  StopFlag = 0;
  ScriptTask* orphan = Task("b", nullptr);
  orphan->script_number = 12;
  Frame();
  EXPECT_EQ(gErrorReport.last_number, 104060u);
  EXPECT_EQ(gErrorReport.last_text, "[qvbin\\qvt00012.qbn]ファイルが\n存在しません。");
}

TEST_F(SchedulerTest, PausedScriptsRunNothingAndTimersSkipThePause) {
  UseFixedClock(5000);
  Task("a", Script({Step, WaitOneFrame}));
  gScheduler.run_while_inactive = 0;
  gHeadlessPlatform.window_active = false;
  UpdatePauseState();
  ASSERT_EQ(gScheduler.paused, 1);
  StopFlag = 1;  // the run ends while paused: the blocked instruction gives up
  Frame();
  EXPECT_TRUE(gCalls.empty());
  StopFlag = 0;

  gScheduler.timer_running[2] = 1;
  gScheduler.timer_base[2] = 1000;
  gHeadlessPlatform.time_ms += 250;
  gHeadlessPlatform.window_active = true;
  UpdatePauseState();
  EXPECT_EQ(gScheduler.paused, 0);
  EXPECT_EQ(gScheduler.timer_base[2], 1250u);
  EXPECT_EQ(gScheduler.timer_base[0], 0u);  // a stopped timer is left alone
  Frame();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:0", "a:1"}));
}

// The shell's pump, standing in for the player coming back: the window is active again from the
// third turn on.
int gPumpCalls = 0;
void PumpActivatingOnThirdTurn() {
  if (++gPumpCalls == 3) gHeadlessPlatform.window_active = true;
}

// A paused instruction keeps the window answering through the shell's pump until the pause ends,
// then runs within the same frame.
TEST_F(SchedulerTest, APausedInstructionPumpsMessagesUntilThePauseEnds) {
  UseFixedClock(5000);
  Task("a", Script({Step, WaitOneFrame}));
  gScheduler.run_while_inactive = 0;
  gHeadlessPlatform.window_active = false;
  UpdatePauseState();
  gPumpCalls = 0;
  SetMessagePump(PumpActivatingOnThirdTurn);
  Frame();
  SetMessagePump(nullptr);
  EXPECT_EQ(gPumpCalls, 4);
  EXPECT_EQ(gScheduler.paused, 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a:0", "a:1"}));
}

}  // namespace
}  // namespace qv
