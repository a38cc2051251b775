// Control flow as scripts see it: small scripts written with the script writer, loaded by the
// engine and run frame by frame. The argument-only command args0 is replaced by a tracer that
// records what it is given (and, with flag = 1, the task's block, loop and call depths), so each
// case states the order in which the script's commands ran.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/engine_config.h"
#include "foundation/error_numbers.h"
#include "foundation/platform.h"
#include "script/bind_args.h"
#include "script/control_flow.h"
#include "tests/unit/script_engine_fixture.h"
#include "tools/script_compiler/script_compiler.h"

namespace qv {
namespace {

// Global because a command handler is a plain function with no fixture to reach; SetUp empties it
// so that entries do not carry over between cases.
std::vector<std::string> gTrace;

// An entry is the value, then the text, then "@block,loop,call" if a flag was given. With value 3
// and a flag inside one open block it reads "3@1,0,0". Only the flag's presence is tested, not its
// value. When binding fails the handler returns before the push, so a command with bad arguments
// leaves no entry.
int8_t CmdTrace() {
  if (BindCommandArgs(0) != 0) return -1;
  std::string entry;
  if (const BoundArg* value = ArgById(0)) entry = std::to_string(value->value);
  if (const BoundArg* text = ArgById(2)) entry += text->text;
  if (ArgById(1)) {
    const ScriptTask* task = CurrentTask.task;
    entry += "@" + std::to_string(task->block_depth) + "," + std::to_string(task->loop_depth) +
             "," + std::to_string(task->call_depth);
  }
  gTrace.push_back(entry);
  return 0;
}

// The main script ends by waiting here for good; a case that reaches it ran to its end.
constexpr const char* kHalt = "\nlabel HALT\nwait(frames = 1)\njump HALT\n";

// A test calls Load, then Frames, then compares gTrace, the main task's depths and the error
// report. Main, Halted, Record and FirstOf read the loaded scripts and tasks without checking for
// null, so they are valid only after a successful Load.
class ControlFlowTest : public ScriptEngineFixture {
 public:
  void SetUp() override {
    ScriptEngineFixture::SetUp();
    gTrace.clear();
  }
  // Compiles the scripts (the first one gets the halt), loads them as start-up does and puts
  // the tracer in place of args0.
  bool Load(std::vector<SourceFile> scripts) {
    ScriptSources sources;
    // The leading newline in kHalt closes the last line of a source that has none. A first script
    // that runs off its end therefore falls into HALT, while other scripts have to jump there.
    // This must happen before the sources are moved from.
    scripts[0].text += kHalt;
    sources.scripts = std::move(scripts);
    sources.has_error_texts = true;
    // The strings that tests compare with ErrorText are built from these formats, such as "if if
    // 64" from two texts and a number. Changing a format here changes those expectations.
    sources.error_texts = {kErrorTextFileName,
                           "101300 %s %s %s\n101600 %s %s %d\n108120 no loop\n108180 %s\n"
                           "900000 ran off\n"};
    if (CompileAndLoad(sources) != 0) return false;
    // Both places are needed. The table serves scripts that are loaded later, on the first jump
    // into them, while a script already loaded keeps its own handler for each instruction and has
    // to be patched below. Slots of scripts not yet loaded are null and are skipped.
    CommandHandlerTable[0] = CmdTrace;
    for (auto& script : gScripts.scripts)
      if (script)
        for (uint32_t i = 0; i < script->code.instruction_count; ++i)
          if (script->code.command_codes[i] == 0) script->handlers[i] = CmdTrace;
    return true;
  }
  bool Load(const std::string& main) { return Load({{"a.txt", main}}); }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) RunPass();
  }
  ScriptTask* Main() {
    return static_cast<ScriptTask*>(
        FindObjectByPath(&gObjects.tasks.root, "SYSTEM", FindMode::kObject)->payload);
  }
  bool Halted() {
    const ScriptTask* task = Main();
    const LabelRecord& halt = gScripts.labels.labels[FindLabel(gScripts.labels, "HALT")];
    // A label names the instruction that follows it, here the wait. Once that wait has run, the
    // task stands on the next instruction, the jump back, hence the + 1.
    return task->script_number == halt.script && task->next_instruction == halt.instruction + 1;
  }
  // The report's own text, after the script position.
  std::string ErrorText() {
    const std::string& text = gErrorReport.last_text;
    // The last blank line is the divider, so blank lines earlier in the position part do no harm.
    // A report without one is returned whole.
    size_t at = text.rfind("\n\n");
    return at == std::string::npos ? text : text.substr(at + 2);
  }
  // Instruction i's argument record at position p in the loaded script.
  ArgRecord& Record(uint32_t script, uint32_t i, uint32_t p) {
    // All instructions share one args array, and first_arg[i] is where instruction i's records
    // begin. The result is a reference into the loaded script, so a test that writes to it changes
    // what the engine runs next. Neither i nor p is checked against a range.
    DecodedScript& code = gScripts.scripts[script]->code;
    return code.args[code.first_arg[i] + p];
  }
  uint32_t FirstOf(uint32_t script, uint8_t code) {
    const DecodedScript& decoded = gScripts.scripts[script]->code;
    for (uint32_t i = 0; i < decoded.instruction_count; ++i)
      if (decoded.command_codes[i] == code) return i;
    // ADD_FAILURE marks the test failed but does not end it, so the caller carries on with
    // instruction 0.
    ADD_FAILURE() << "no command " << int{code};
    return 0;
  }
};

using Trace = std::vector<std::string>;

// Each case runs to the halt in one frame, leaves every stack empty and reports nothing.
TEST_F(ControlFlowTest, BlocksAndLoopsRunInTheWrittenOrder) {
  // In these sources sys[53][1] is the first integer passed to gosub. For pick(5) no comparison
  // holds, so the else writes "199" and the line after end if writes "5". Depths include the
  // caller's: inner is called at 1,1,0, opens a loop and a block and logs "2@2,2,1", and its
  // return brings back 1,1,0 although both were still open. A value missing from the trace matters
  // as much as one present, since it shows that a skipped body did not run.
  struct Case {
    const char* name;
    const char* source;
    Trace trace;
  } cases[] = {
      {"if, else if and else pick one branch",
       "label SYSTEM_START\ngosub pick(0)\ngosub pick(1)\ngosub pick(2)\ngosub pick(5)\n"
       "jump HALT\nlabel pick\nif sys[53][1] == 0\nargs0(value = 100)\n"
       "else if sys[53][1] == 1\nargs0(value = 101)\nelse if sys[53][1] == 2\n"
       "args0(value = 102)\nelse\nargs0(value = 199)\nend if\nargs0(value = sys[53][1])\nreturn",
       {"100", "0", "101", "1", "102", "2", "199", "5"}},
      {"a false else-if without a plain else goes to the end",
       "label SYSTEM_START\nif 0\nargs0(value = 1)\nelse if 0\nargs0(value = 2)\nend if\n"
       "args0(value = 3)",
       {"3"}},
      {"nested blocks close in turn",
       "label SYSTEM_START\nif 1\nif 0\nargs0(value = 1)\nelse\nargs0(value = 2, flag = 1)\n"
       "end if\nargs0(value = 3, flag = 1)\nend if",
       {"2@2,0,0", "3@1,0,0"}},
      {"leave 2 leaves both blocks",
       "label SYSTEM_START\nif 1\nargs0(value = 1)\nif 1\nleave 2\nend if\nargs0(value = 2)\n"
       "end if\nargs0(value = 9, flag = 1)",
       {"1", "9@0,0,0"}},
      {"leave from inside a loop inside a block ends the loop too",
       "label SYSTEM_START\nif 1\nloop 3\nargs0(value = 1)\nleave\nend loop\nend if\n"
       "args0(value = 9, flag = 1)",
       {"1", "9@0,0,0"}},
      {"a loop of 3 runs three times",
       "label SYSTEM_START\nloop 3\nargs0(value = 1)\nend loop\nargs0(value = 9)",
       {"1", "1", "1", "9"}},
      {"a loop of 0 skips its body",
       "label SYSTEM_START\nloop 0\nargs0(value = 1)\nend loop\nargs0(value = 9)",
       {"9"}},
      {"a negative count other than -1 runs once",
       "label SYSTEM_START\nloop -5\nargs0(value = 1)\nend loop\nargs0(value = 9)",
       {"1", "9"}},
      {"nested loops multiply",
       "label SYSTEM_START\nloop 2\nargs0(value = 1)\nloop 2\nargs0(value = 2, flag = 1)\n"
       "end loop\nend loop",
       {"1", "2@0,2,0", "2@0,2,0", "1", "2@0,2,0", "2@0,2,0"}},
      {"break from blocks inside a loop",
       "label SYSTEM_START\nloop 3\nargs0(value = 1)\nif 1\nif 1\nbreak\nend if\nend if\n"
       "args0(value = 2)\nend loop\nargs0(value = 9, flag = 1)",
       {"1", "9@0,0,0"}},
      {"continue from a block repeats the loop",
       "label SYSTEM_START\nloop 2\nif 1\nargs0(value = 1, flag = 1)\ncontinue\nend if\n"
       "args0(value = 2)\nend loop\nargs0(value = 9, flag = 1)",
       {"1@1,1,0", "1@1,1,0", "9@0,0,0"}},
      {"break 2 leaves both loops",
       "label SYSTEM_START\nloop 3\nloop 3\nargs0(value = 1)\nbreak 2\nend loop\n"
       "args0(value = 2)\nend loop\nargs0(value = 9, flag = 1)",
       {"1", "9@0,0,0"}},
      {"continue 2 counts the outer loop",
       "label SYSTEM_START\nloop 2\nif 1\nloop 3\nargs0(value = 1)\ncontinue 2\nend loop\nend if\n"
       "args0(value = 2)\nend loop\nargs0(value = 9, flag = 1)",
       {"1", "1", "9@0,0,0"}},
      {"a false if without an else closes its block before the next command",
       "label SYSTEM_START\nloop -1\nif 0\nargs0(value = 1)\nend if\nargs0(value = 2, flag = 1)\n"
       "if 1\nbreak\nend if\nend loop\nargs0(value = 9, flag = 1)",
       {"2@0,1,0", "9@0,0,0"}},
      {"an if without an else tests a parameter either way",
       "label SYSTEM_START\ngosub test(0)\ngosub test(1)\njump HALT\nlabel test\n"
       "if sys[53][1]\nargs0(value = 1, flag = 1)\nend if\nargs0(value = 2, flag = 1)\nreturn",
       {"2@0,0,1", "1@1,0,1", "2@0,0,1"}},
      {"-1 repeats until a break",
       "label SYSTEM_START\nloop -1\nargs0(value = 1)\nloop -1\nbreak 2\nend loop\nend loop\n"
       "args0(value = 9)",
       {"1", "9"}},
      {"a return from inside loops and blocks gives the caller back its own",
       "label SYSTEM_START\nloop 2\nif 1\nargs0(value = 1)\ngosub inner\n"
       "args0(value = 3, flag = 1)\nend if\nend loop\nargs0(value = 9, flag = 1)\njump HALT\n"
       "label inner\nloop 5\nif 1\nargs0(value = 2, flag = 1)\nreturn\nend if\nend loop",
       {"1", "2@2,2,1", "3@1,1,0", "1", "2@2,2,1", "3@1,1,0", "9@0,0,0"}},
      {"a jump inside a subroutine counts depths from the caller's",
       "label SYSTEM_START\nif 1\nloop 1\ngosub sub\nargs0(value = 3, flag = 1)\nend loop\n"
       "end if\njump HALT\nlabel sub\nif 1\njump inside\nargs0(value = 1)\nlabel inside\n"
       "args0(value = 2, flag = 1)\nend if\nreturn",
       {"2@2,1,1", "3@1,1,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once for this test, so each case first takes that engine
    // down and builds a new one. This also empties the trace and the error report that the checks
    // below read.
    TearDown();
    SetUp();
    ASSERT_TRUE(Load(c.source)) << gErrorReport.last_text;
    // One frame is enough because no case waits before the halt, whose wait is the first thing to
    // yield.
    Frames();
    EXPECT_EQ(gTrace, c.trace);
    EXPECT_EQ(gErrorReport.last_number, 0u) << gErrorReport.last_text;
    EXPECT_TRUE(Halted());
    EXPECT_EQ(Main()->block_depth, 0);
    EXPECT_EQ(Main()->loop_depth, 0);
    EXPECT_EQ(Main()->call_depth, 0);
  }
}

TEST_F(ControlFlowTest, RetryTestsTheConditionAgainWithoutDeepening) {
  ASSERT_TRUE(
      Load("label SYSTEM_START\nloop 1\nif 1\nargs0(value = 1, flag = 1)\n"
           "wait(frames = 1)\nretry\nend if\nend loop"));
  Frames(3);
  // Each frame logs once, yields at the wait, and the next frame's retry goes back to the if. If
  // retry opened another block instead of reusing the open one, the entries would read 1, 2 and 3
  // blocks deep.
  EXPECT_EQ(gTrace, (Trace{"1@1,1,0", "1@1,1,0", "1@1,1,0"}));
}

TEST_F(ControlFlowTest, WaitsYieldForTheirFramesAndZeroDoesNot) {
  ASSERT_TRUE(
      Load("label SYSTEM_START\nargs0(value = 1)\nwait(frames = 0, ms = 0)\n"
           "args0(value = 2)\nwait(frames = 2)\nargs0(value = 3)\nwait(ms = 60000)\n"
           "args0(value = 4)\nloop -1\nwait(frames = 1)\nargs0(value = 5)\nend loop"));
  gHeadlessPlatform.time_fixed = true;  // the minute passes when the test says so
  gHeadlessPlatform.time_ms = 1000;
  Frames();
  EXPECT_EQ(gTrace, (Trace{"1", "2"}));
  Frames();
  // The wait for two frames began in the first frame, after "2" was logged. This pass is still
  // inside it, and the third pass goes on to "3".
  EXPECT_EQ(gTrace.size(), 2u);  // the second frame of the wait
  Frames();
  EXPECT_EQ(gTrace, (Trace{"1", "2", "3"}));
  // The clock stood at 1000 when the wait for 60000 ms began, so the task wakes at 61000. At 60999
  // it still sleeps, and at exactly 61000 it runs.
  EXPECT_EQ(Main()->wake_time, 61000u);
  gHeadlessPlatform.time_ms += 59999;
  Frames();
  EXPECT_EQ(gTrace.size(), 3u);  // a minute is not over
  gHeadlessPlatform.time_ms += 1;
  // The first of these frames logs "4", enters the loop and stops at its wait; each of the other
  // three finishes a wait and logs one "5".
  Frames(4);  // then an endless loop, one turn a frame
  EXPECT_EQ(gTrace, (Trace{"1", "2", "3", "4", "5", "5", "5"}));
  EXPECT_EQ(gErrorReport.last_number, 0u) << gErrorReport.last_text;
}

TEST_F(ControlFlowTest, JumpsReachLabelsInOtherScriptsAndLoadThem) {
  // The first jump names its label outright, while the second builds "HALT" from two strings as it
  // runs, so both ways of finding a label are used, and the second one leads back into the first
  // script.
  ASSERT_TRUE(Load({{"a.txt", "label SYSTEM_START\nargs0(value = 1)\njump far\n"},
                    {"b.txt", "nop\nlabel far\nargs0(value = 2)\njump (\"HA\" + \"LT\")\n"}}));
  EXPECT_EQ(ScriptAt(1), nullptr);  // not needed until the jump
  Frames();
  EXPECT_EQ(gTrace, (Trace{"1", "2"}));
  EXPECT_NE(ScriptAt(1), nullptr);
  EXPECT_TRUE(Halted());
  EXPECT_EQ(gErrorReport.last_number, 0u) << gErrorReport.last_text;
}

TEST_F(ControlFlowTest, CallsPassParametersAndReturnValuesOfEachKind) {
  // Parameters are numbered within their own kind, not by place in the call. The integers 7 and 3
  // become sys[53][1] and sys[53][2], 2.75 becomes sys[54][1], and the texts "ab" and "c4" become
  // sys[55][1] and sys[55][2]. Returned values are split the same way into sys[60], sys[61] and
  // sys[62].
  ASSERT_TRUE(
      Load({{"a.txt",
             "label SYSTEM_START\n"
             "gosub calc(7, 2.75, \"ab\", 3, \"c\" + str(4))\n"
             "args0(value = sys[60][1], text = sys[62][1])\n"
             "args0(value = sys[60][2] * 100 + sys[61][1] * 4)\n"
             "args0(value = sys[64][2] * 100 + sys[65][1] * 10 + sys[66][1])\n"
             "args0(value = sys[60][3] + sys[64][3] + sys[63][3])\n"
             "gosub calc2\n"  // a call without values clears the counts the last return left
             "args0(value = sys[60][1] + sys[63][1], text = sys[62][1])\n"
             "jump HALT\n"},
            {"b.txt",
             "label calc\n"
             "args0(value = sys[53][1] * 10 + sys[53][2], text = sys[55][1] + sys[55][2])\n"
             "args0(value = sys[54][1] * 4)\n"
             "args0(value = sys[56][2] * 1000 + sys[57][2] * 100 + sys[58][1] * 10 + sys[59][2])\n"
             "args0(value = sys[57][3] + sys[53][3] + sys[58][2], flag = 1)\n"
             "return sys[53][1] * 2, 5, sys[54][1] * 2, sys[55][1] + \"!\"\n"
             "label calc2\n"
             "return\n"}}));
  Frames();
  // Inside calc, 7 * 10 + 3 with both texts gives "73abc4", and 2.75 * 4 gives "11". The return
  // hands back the integers 14 and 5, the real 5.5 and the text "ab!", so the caller logs "14ab!"
  // and then 5 * 100 + 5.5 * 4 = 522. Multiplying by 4 turns the quarters and halves into whole
  // numbers. The last "0" has no text after it because calc2 returned nothing.
  EXPECT_EQ(gTrace, (Trace{"73abc4", "11", "1111", "0@0,0,1", "14ab!", "522", "111", "0", "0"}));
  EXPECT_EQ(gErrorReport.last_number, 0u) << gErrorReport.last_text;
  EXPECT_TRUE(Halted());
}

// Calls and returns of integers and texts alone bind them on a path of their own: the same values
// and given flags, each kind's counts, and an evaluation that fails stops the call before it is
// made.
TEST_F(ControlFlowTest, IntegerAndTextCallsAndReturnsGiveWhatTheBinderGives) {
  ASSERT_TRUE(Load("global int a[2] = 0\n"
                   "global int n = 20\n"
                   "label SYSTEM_START\n"
                   "gosub twice(n, n / 10 + 1)\n"
                   "args0(value = sys[60][1] * 100 + sys[60][2] * 10 + sys[64][3] + sys[63][1])\n"
                   "gosub twice(a[1] + 7, 3)\n"
                   "args0(value = sys[60][1], flag = 1)\n"
                   "gosub greet(n, \"ab\" + str(n))\n"
                   "args0(value = sys[60][1] + sys[66][1] * 1000, text = sys[62][1])\n"
                   // Two texts made in the evaluator's buffers: the first kept from the second.
                   "gosub pair(\"x\" + str(n), \"y\" + str(n))\n"
                   "args0(value = sys[60][1], text = sys[62][1] + \"/\" + sys[62][2])\n"
                   "gosub twice(a[2], 1)\n"
                   "args0(value = 9)\n"
                   "label twice\n"
                   "args0(value = sys[53][1] + sys[53][2] * 1000 + sys[57][3] + sys[56][2] * 10)\n"
                   "return sys[53][1] * 2, sys[53][2]\n"
                   "label greet\n"
                   "args0(value = sys[53][1] + sys[59][1] * 100, text = sys[55][1] + \"!\")\n"
                   "return sys[53][1] * 3, sys[55][1] + \"?\"\n"
                   "label pair\n"
                   "args0(value = 1, text = sys[55][1] + \"/\" + sys[55][2])\n"
                   "return 2, sys[55][2] + \"-\", sys[55][1] + \"+\"\n"));
  Frames();
  // For twice(20, 3) the callee logs 20 + 3 * 1000 + 0 + 1 * 10 = 3030; it returns 40 and 3, which
  // the caller logs as 4000 + 30 + 0 + 1 = 4031. The zero terms ask for a third integer that was
  // not given. The pair entries show "x20" and "y20" as two separate texts both on the way in and,
  // swapped, on the way back.
  EXPECT_EQ(gTrace, (Trace{"3030", "4031", "3017", "14@0,0,0", "120ab20!", "1060ab20?", "1x20/y20",
                           "2y20-/x20+"}));
  // a has two elements, so a[2] fails while the last call's arguments are evaluated. Neither
  // another entry from twice nor the "9" after the call appears, and the call depth stays 0.
  EXPECT_EQ(gErrorReport.last_number, kErrIndexBeyondDimension);
  EXPECT_EQ(Main()->call_depth, 0);
}

TEST_F(ControlFlowTest, AStartedTaskEndsAtAReturnOutsideCalls) {
  ASSERT_TRUE(Load("label SYSTEM_START\njump HALT\nlabel work\nargs0(value = 7)\nreturn\n"));
  ObjectNode* node = CreateObjectNode(&gObjects.tasks.root, "work", false, 0);
  ASSERT_NE(node, nullptr);
  ScriptTask* task = CreateScriptTask(node);
  ASSERT_NE(task, nullptr);
  const LabelRecord& work = gScripts.labels.labels[FindLabel(gScripts.labels, "work")];
  // The task is pointed straight at the label without a gosub, so its call depth is 0 when it
  // reaches the return. That ends this task and removes its node, whereas the same return in the
  // SYSTEM task is reported as an error, as the misplaced closes test shows.
  SwitchTaskScript(task, work.script, work.instruction);
  Frames(2);
  EXPECT_EQ(gTrace, (Trace{"7"}));
  EXPECT_EQ(FindObjectByPath(&gObjects.tasks.root, "work", FindMode::kObject), nullptr);
  EXPECT_EQ(gErrorReport.last_number, 0u) << gErrorReport.last_text;
  EXPECT_TRUE(Halted());
}

// Steps that run several instructions at once (a false if with its end, plain assignments after
// one another, a loop's return to them) do so only where the scheduler would run the next one at
// once: with the debug corner checks on, every instruction is still a step of its own and counted.
TEST_F(ControlFlowTest, JoinedStepsLeaveEveryInstructionToTheCornerCheck) {
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    TearDown();
    SetUp();
    // The five instructions of a round are the false if, its end, the two assignments and the end
    // of the loop. x goes 2, 4, 6, so y ends at 6 * 3 = 18 in both modes; only the instruction
    // counter tells them apart.
    ASSERT_TRUE(Load("global int x = 0\nglobal int y = 0\nlabel SYSTEM_START\nloop 3\nif 0\n"
                     "args0(value = 1)\nend if\nx += 2\ny = x * 3\nend loop\n"
                     "args0(value = y)"))
        << gErrorReport.last_text;
    gEngineConfig.debug_mode = debug ? 1 : 0;
    Frames();
    EXPECT_EQ(gTrace, Trace{"18"});
    // The loop's start, five a round, the tracer and the halt's wait.
    EXPECT_EQ(gScheduler.instruction_counter, debug ? 1u + 3 * 5 + 1 + 1 : 0u);
    EXPECT_TRUE(Halted());
    // The configuration is global, so the setting is put back for the tests that follow.
    gEngineConfig.debug_mode = 0;
  }
}

// 63 open blocks, loops or calls are allowed; the 64th is refused before it writes a frame.
TEST_F(ControlFlowTest, DepthLimitsRefuseTheSixtyFourth) {
  struct Case {
    const char* opening;
    const char* closing;
    const char* error;
  } cases[] = {{"if 1", "end if", "if if 64"}, {"loop 1", "end loop", "loop loop 64"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opening);
    TearDown();
    SetUp();
    std::string source = "label SYSTEM_START\n";
    for (int i = 0; i < 63; ++i) source += std::string(c.opening) + "\n";
    // The 64th opening is in a subroutine, which shows that the limit counts what the caller has
    // open and does not start again at a call.
    source += "args0(value = 1, flag = 1)\ngosub deeper\n";
    for (int i = 0; i < 63; ++i) source += std::string(c.closing) + "\n";
    source += "jump HALT\nlabel deeper\n" + std::string(c.opening) + "\nargs0(value = 2)\n" +
              c.closing + "\nreturn\n";
    ASSERT_TRUE(Load(source));
    Frames();
    bool blocks = std::string(c.opening) == "if 1";
    EXPECT_EQ(gTrace, (Trace{blocks ? "1@63,0,0" : "1@0,63,0"}));
    EXPECT_EQ(gErrorReport.last_number, kErrTooDeep);
    EXPECT_EQ(ErrorText(), c.error);
    ScriptTask* task = Main();
    EXPECT_EQ(blocks ? task->block_depth : task->loop_depth, 63);
    // Frames are indexed from 0, so slot 63 belongs to the refused 64th opening. A zero there
    // shows that the depth was checked before the frame was filled in.
    if (blocks)
      EXPECT_EQ(task->block_frames[63]->head, 0u);
    else
      EXPECT_EQ(task->loop_frames[63]->body_start, 0u);
    EXPECT_EQ(StopFlag.load(), 1);
  }
}

TEST_F(ControlFlowTest, TheSixtyFourthCallIsRefused) {
  ASSERT_TRUE(
      Load("label SYSTEM_START\ngosub deeper\nlabel deeper\nargs0(value = 1)\n"
           "gosub deeper\n"));
  Frames();
  // The main script makes the first call, and each entry into deeper logs before it calls again.
  // The 63rd entry is therefore logged before its own gosub, the 64th, is refused.
  EXPECT_EQ(gTrace.size(), 63u);  // one for each of the 63 calls that succeed
  EXPECT_EQ(Main()->call_depth, 63);
  EXPECT_EQ(gErrorReport.last_number, kErrTooDeep);
  EXPECT_EQ(ErrorText(), "gosub gosub 64");
}

TEST_F(ControlFlowTest, MisplacedClosesAndMissingLabelsAreReported) {
  // The counts and the last two label names are expressions, so their values are worked out when
  // the command runs. The break receives the parameter 3 with one loop open, and the leave asks
  // for 1 + 1 = 2 blocks with one open.
  struct Case {
    const char* source;
    uint32_t number;
    const char* text;
  } cases[] = {
      {"label SYSTEM_START\nreturn", kErrBlockMismatch, "return return gosub"},
      {"label SYSTEM_START\ngosub one(3)\nlabel one\nloop 2\nbreak sys[53][1]\nend loop",
       kErrBlockMismatch, "break break loop"},
      {"label SYSTEM_START\nif 1\nleave 1 + 1\nend if", kErrBlockMismatch, "leave leave if"},
      {"label SYSTEM_START\njump (\"no\" + \"where\")", kErrLabelMissing, "nowhere"},
      {"label SYSTEM_START\ngosub (\"no\" + \"ne\")", kErrLabelMissing, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TearDown();
    SetUp();
    ASSERT_TRUE(Load(c.source));
    Frames();
    EXPECT_EQ(gErrorReport.last_number, c.number);
    EXPECT_EQ(ErrorText(), c.text);
    EXPECT_EQ(StopFlag.load(), 1);
  }
}

TEST_F(ControlFlowTest, ALoopEndWithNoLoopOpenIsReported) {
  ASSERT_TRUE(Load("label SYSTEM_START\nloop 2\nwait(frames = 1)\nend loop"));
  Frames();
  // The task is stopped at the wait inside the loop body. Clearing its depth between frames makes
  // the next instruction, end loop, run with no loop open.
  Main()->loop_depth = 0;
  Frames();
  EXPECT_EQ(gErrorReport.last_number, kErrLoopEndOutside);
}

// Indices that a damaged compiled script could hold are refused, never followed.
TEST_F(ControlFlowTest, TargetsOutsideTheScriptOrLabelTableAreRefused) {
  // Each damage function changes one field of the loaded script before its first frame. They are
  // lambdas without captures, so they convert to plain function pointers and get the fixture as an
  // argument.
  struct Case {
    const char* name;
    void (*damage)(ControlFlowTest* t);
  } cases[] = {
      {"if end",
       [](ControlFlowTest* t) { t->Record(0, t->FirstOf(0, kCmdCodeIf), 2).expr_length = 9999; }},
      {"if next",
       [](ControlFlowTest* t) { t->Record(0, t->FirstOf(0, kCmdCodeIf), 1).expr_length = 9999; }},
      {"else-if next",
       [](ControlFlowTest* t) { t->Record(0, t->FirstOf(0, kCmdCodeElse), 1).expr_length = 9999; }},
      {"loop end",
       [](ControlFlowTest* t) {
         // In these records expr_length holds the number of an instruction to go to. The script
         // has far fewer than 9999 instructions, so the target lies outside it.
         t->Record(0, t->FirstOf(0, kCmdCodeLoopBegin), 1).expr_length = 9999;
       }},
      {"jump label",
       [](ControlFlowTest* t) {
         // A label already resolved is stored as kResolvedJumpLabel plus its index in the label
         // table. Index 999 is past the few labels this script defines.
         t->Record(0, t->FirstOf(0, kCmdCodeJump), 0).expr_length = kResolvedJumpLabel + 999;
       }},
      {"call label",
       [](ControlFlowTest* t) { t->Record(0, t->FirstOf(0, kCmdCodeGosub), 0).assign_op = 9; }},
      {"call counts",
       [](ControlFlowTest* t) {
         gScripts.scripts[0]->code.words[t->FirstOf(0, kCmdCodeGosub)] = 31 << 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // One pass reaches every command that a case damages: the call, the loop, the false if, its
    // else-if, and after the return the jump. FirstOf takes the first match, so the jump damaged
    // is the one written here and not the one in the halt.
    ASSERT_TRUE(
        Load("label SYSTEM_START\ngosub sub(1)\njump HALT\nlabel sub\nloop 1\nif 0\n"
             "nop\nelse if 0\nnop\nend if\nend loop\nreturn"));
    c.damage(this);
    Frames();
    EXPECT_EQ(gErrorReport.last_number, 104010u);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // report begins with the file name of script 0.
    EXPECT_EQ(ErrorText().rfind("[qvbin\\qvt00000.qbn]", 0), 0u) << ErrorText();
    EXPECT_EQ(StopFlag.load(), 1);
  }
}

}  // namespace
}  // namespace qv
