// Task snapshots and the task commands' refusals. A snapshot is text a script may have changed, so
// every damaged one must be refused with the task left exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/error_numbers.h"
#include "foundation/memory.h"
#include "script/task_commands.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {
namespace {

// Checks that a task's place in its script survives a round trip through text, and how task
// commands behave when a script runs them. The first two tests work on the fixture's own pair of
// tasks: BuildTaskSnapshot writes source_ and RestoreTaskSnapshot reads the text into target_. The
// other tests run small scripts with RunMain and read back the error number, the task's node or
// the script's variables. They share global engine state, so before each script they call
// ResetEngineState, InitEngineTables and CreateSystemObjects, in that order.
class TaskCommandsTest : public ScriptEngineFixture {
 protected:
  void SetUp() override {
    ScriptEngineFixture::SetUp();
    ScriptSources sources;
    // Two scripts, so that a snapshot can name one other than script 0; Other.txt is number 1.
    sources.scripts = {{"main.txt", "label SYSTEM_START\nwait(frames = 1)\n"},
                       {"Other.txt", "label other\nwait(frames = 1)\n"}};
    sources.has_error_texts = true;
    sources.error_texts = {kErrorTextFileName, "101293 %s %s\n101400 %s %s\n101420 %s\n"};
    ASSERT_EQ(CompileAndLoad(sources), 0) << gErrorReport.last_text;
  }
  // googletest calls this even when an assertion in SetUp fails. Both pointers are set during
  // construction, so they already hold their tasks by then.
  void TearDown() override {
    FreeScriptTask(source_);
    FreeScriptTask(target_);
    ScriptEngineFixture::TearDown();
  }
  static ScriptTask* NewTask() {
    ObjectNode node{};
    return CreateScriptTask(&node);
  }
  template <typename Frame>
  static Frame* At(Frame** frames, int i) {
    // Frames are opened on first use, and a level that is already open keeps its frame and
    // contents.
    if (!frames[i]) frames[i] = AllocRecord<Frame>();
    return frames[i];
  }
  ScriptTask* source_ = NewTask();
  ScriptTask* target_ = NewTask();
};

TEST_F(TaskCommandsTest, SnapshotRestoresFramesAtMixedDepths) {
  ScriptTask* t = source_;
  t->block_depth = 2;
  t->call_depth = 1;
  t->loop_depth = 3;
  *At(t->block_frames, 1) = {3, 0x12345678, 0xFEDCBA98};
  CallFrame* call = At(t->call_frames, 0);
  call->saved_block_depth = 1;
  call->saved_loop_depth = 2;
  call->return_index = 77;
  call->return_script = 1;
  *At(t->loop_frames, 0) = {1, 10, 20, -5, -1};
  *At(t->loop_frames, 2) = {2, 30, 40, 0x7FFFFFFF, 123};
  t->text_block_word1 = 0xCAFEBABE;
  t->next_instruction = 1;
  t->script_number = 1;
  FreeMemory(t->block_frames[0]);  // a depth raised by a jump leaves lower frames unopened
  t->block_frames[0] = nullptr;

  std::string snapshot;
  // The length is 38 fixed bytes, then 18 per block level, 20 per call level and 34 per loop
  // level, then the script's name without a terminator: 38 + 36 + 20 + 102 + 9 = 205.
  ASSERT_EQ(BuildTaskSnapshot(&snapshot, t), 38 + 18 * 2 + 20 * 1 + 34 * 3 + 9);
  EXPECT_EQ(snapshot.substr(snapshot.size() - 9), "Other.txt");
  std::string changed = snapshot;
  changed.replace(changed.size() - 9, 9, "OTHER.TXT");  // names compare without regard to case
  // Success returns the number of bytes read, here the whole text.
  ASSERT_EQ(RestoreTaskSnapshot(changed.data(), changed.size(), target_),
            static_cast<int>(changed.size()));

  const ScriptTask* r = target_;
  EXPECT_EQ(r->block_depth, 2);
  EXPECT_EQ(r->call_depth, 1);
  EXPECT_EQ(r->loop_depth, 3);
  // Level 0 had no frame in the source, yet it comes back as an open frame of zeros.
  EXPECT_EQ(r->block_frames[0]->head, 0u);
  EXPECT_EQ(r->block_frames[1]->saved_loop_depth, 3);
  EXPECT_EQ(r->block_frames[1]->head, 0x12345678u);
  EXPECT_EQ(r->block_frames[1]->end, 0xFEDCBA98u);
  EXPECT_EQ(r->call_frames[0]->saved_block_depth, 1);
  EXPECT_EQ(r->call_frames[0]->saved_loop_depth, 2);
  EXPECT_EQ(r->call_frames[0]->return_index, 77u);
  EXPECT_EQ(r->call_frames[0]->return_script, 1);
  EXPECT_EQ(r->loop_frames[0]->counter, -5);  // sign-extended from 32 bits
  EXPECT_EQ(r->loop_frames[0]->limit, -1);
  EXPECT_EQ(r->loop_frames[2]->counter, 0x7FFFFFFF);
  EXPECT_EQ(r->loop_frames[2]->end, 40u);
  EXPECT_EQ(r->text_block_word1, 0xCAFEBABEu);
  EXPECT_EQ(r->next_instruction, 1u);
  EXPECT_EQ(r->script_number, 1);
  std::string again;
  BuildTaskSnapshot(&again, r);
  // Equal to the first snapshot, not to the upper-case text that was restored: the name is written
  // from the loaded script, so its own spelling returns.
  EXPECT_EQ(again, snapshot);
}

TEST_F(TaskCommandsTest, DamagedSnapshotsLeaveTheTaskAsItWas) {
  source_->loop_depth = 1;
  At(source_->loop_frames, 0)->counter = 4;
  std::string good;
  BuildTaskSnapshot(&good, source_);
  // source_ was never moved off script 0, so its snapshot ends in the eight letters of that
  // script's name.
  const size_t name_at = good.size() - 8;  // "main.txt"
  struct Case {
    const char* what;
    std::string text;
    uint32_t error;
  } cases[] = {
      {"marker", "\x01\x02\x03\x04\x05\x06\x07\x09" + good.substr(8), kErrInternal},
      {"a letter beyond p", good.substr(0, 8) + "aq" + good.substr(10), kErrInternal},
      {"block depth 64", good.substr(0, 8) + "ea" + good.substr(10), kErrInternal},
      {"cut short (a deep snapshot stored as a 4095-byte text)", good.substr(0, 40), kErrInternal},
      {"name cut short", good.substr(0, good.size() - 1), kErrInternal},
      {"no script has the name", good.substr(0, name_at) + "nain.txt", kErrSnapshotScript},
      {"empty", "", kErrInternal},
  };
  // Numbers are written as letters a to p, one for each four bits, high half first. The block
  // depth follows the eight marker bytes, so "ea" there is 4 * 16 + 0 = 64, while the q in "aq"
  // stands for no digit. "nain.txt" keeps the length right, so only the name lookup can fail.
  for (const Case& c : cases) {
    ResetErrorReport();
    StopFlag = 0;
    // A value to recognise afterwards: a restore that wrote fields before finding the damage would
    // lose the 5, or raise loop_depth to the snapshot's 1.
    target_->next_instruction = 5;
    EXPECT_EQ(RestoreTaskSnapshot(c.text.data(), c.text.size(), target_), 0) << c.what;
    EXPECT_EQ(gErrorReport.last_number, c.error) << c.what;
    EXPECT_EQ(target_->loop_depth, 0) << c.what;
    EXPECT_EQ(target_->next_instruction, 5u) << c.what;
  }
  // A null argument gives -1, apart from the 0 of a refused text.
  EXPECT_EQ(RestoreTaskSnapshot(nullptr, 0, target_), -1);
  EXPECT_EQ(BuildTaskSnapshot(&good, nullptr), -1);
}

TEST_F(TaskCommandsTest, TaskCommandsRefuseWhatTheyCannotDo) {
  struct Case {
    const char* line;
    uint32_t error;
  } cases[] = {
      {"task_delete(task = \"SYSTEM\")", kErrTaskNotDeletable},
      {"task_delete", kErrTaskNotDeletable},  // the main task cannot remove itself
      {"task_delete(task = \"none\")", kErrTaskMissing},
      {"task(task = \"none\", run_a = 1)", kErrTaskMissing},
      {"task(task = \"dir/\", label = \"x\")", kErrTaskPathIsFolder},
      {"task(task = \"w\", label = \"nowhere\")", kErrLabelMissing},
  };
  for (const Case& c : cases) {
    ResetEngineState();
    InitEngineTables();
    ASSERT_EQ(CreateSystemObjects(64, 32), 0);
    // The closing label x gives the "dir/" case a label that exists, so only its path can be
    // refused.
    RunMain(std::string("label SYSTEM_START\n") + c.line + "\nlabel x\n");
    EXPECT_EQ(gErrorReport.last_number, c.error) << c.line;
  }
}

// The order key: set, add, subtract, multiply and divide, never below 1; dividing by 0 keeps it.
TEST_F(TaskCommandsTest, OrderKeyOperators) {
  const struct {
    const char* change;
    int64_t key;
  } cases[] = {{"order = 9", 9},  {"order += 4", 9}, {"order -= 9", 1}, {"order *= 3", 15},
               {"order /= 2", 2}, {"order /= 0", 5}, {"order *= -2", 1}};
  // Each change starts from order 5: 5 - 9 = -4 and 5 * -2 = -10 are both raised to 1, and 5 / 2
  // drops its fraction to give 2. The long waits keep w alive until its node is looked up.
  for (const auto& c : cases) {
    ResetEngineState();
    InitEngineTables();
    ASSERT_EQ(CreateSystemObjects(64, 32), 0);
    RunMain(
        std::string("label SYSTEM_START\ntask(task = \"w\", label = \"w\", order = 5)\ntask(task "
                    "= \"w\", ") +
        c.change + ")\nwait(frames = 1000)\nlabel w\nwait(frames = 1000)\n");
    ObjectNode* w = FindObjectByPath(&gObjects.tasks.root, "w", FindMode::kObject);
    ASSERT_NE(w, nullptr) << c.change;
    EXPECT_EQ(w->order_key, c.key) << c.change;
  }
}

// Within one pass: b (the higher key, so it runs first) removes a, which must not run after it;
// then a task removes itself, and the rest of its turn is skipped.
TEST_F(TaskCommandsTest, ATaskRemovedDuringThePassNeverRuns) {
  ResetEngineState();
  InitEngineTables();
  ASSERT_EQ(CreateSystemObjects(64, 32), 0);
  // Left alone, a would add 1 to ran_a on every pass, so an unchanged count shows that it was
  // skipped. The three variables are numbered from 1000 in the order they are declared.
  RunMain(
      "int ran_a = 0\nint ran_b = 0\nint after = 0\nlabel SYSTEM_START\n"
      "task(task = \"a\", label = \"a\", order = 1)\ntask(task = \"b\", label = \"b\", order = 2)\n"
      "wait(frames = 1000)\n"
      "label a\nran_a += 1\nwait(frames = 1)\njump a\n"
      "label b\nran_b += 1\ntask_delete(task = \"a\")\ntask_delete\nafter = 1\n");
  // The pass that starts them may already run a (the tasks go in before the main task).
  const int64_t ran_a = VarGetIntElement(1000, 0);
  // Taken while a and b are both still in the tree, so the next pass must lower it by exactly two.
  const int32_t tasks = gObjects.tasks.root.child_count;
  RunPass();
  EXPECT_EQ(VarGetIntElement(1000, 0), ran_a);
  EXPECT_EQ(VarGetIntElement(1001, 0), 1);
  EXPECT_EQ(VarGetIntElement(1002, 0), 0);
  EXPECT_EQ(FindObjectByPath(&gObjects.tasks.root, "a", FindMode::kObject), nullptr);
  EXPECT_EQ(gObjects.tasks.root.child_count, tasks - 2);
  // Removed tasks are gathered in this list during a pass, and it must be empty again once the
  // pass is over.
  EXPECT_TRUE(gScheduler.removed.empty());
}

}  // namespace
}  // namespace qv
