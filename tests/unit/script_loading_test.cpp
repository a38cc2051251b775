/*
 * Loads a tiny hand-made game from disk and runs one scheduler pass over it. ScriptBuilder
 * assembles the instructions directly, so a script can hold codes that name no command. WriteGame
 * must put the files in place before LoadScriptData reads them, and Frame then runs the main task
 * until it stops. The tests read the outcome from that task, the bound arguments, the variables
 * and the global error report.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/main_loop.h"
#include "foundation/pack_index.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "script/bind_args.h"
#include "script/engine_tables.h"
#include "script/expr_eval.h"
#include "script/expr_format.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "tests/unit/script_engine_fixture.h"
#include "tools/script_files.h"

namespace qv {
namespace {

std::vector<uint8_t> IntExpr(int32_t value) {
  std::vector<uint8_t> out;
  AppendExprLiteral(&out, kExprInt32, value);
  return out;
}
std::vector<uint8_t> TextExpr(const std::string& text) {
  std::vector<uint8_t> out;
  AppendExprStringLiteral(&out, text);
  return out;
}

// A compiled script assembled instruction by instruction.
struct ScriptBuilder {
  DecodedScript s;
  // Appends one instruction and keeps the parallel arrays in step. first_arg takes the number of
  // argument records so far, so instructions with 0, 2, 1 and 0 arguments start at 0, 0, 2 and 3.
  // The one type applies to every argument of the instruction.
  void Add(uint8_t code, std::vector<std::pair<uint8_t, std::vector<uint8_t>>> args,
           uint8_t type = 1) {
    s.command_codes.push_back(code);
    s.arg_counts.push_back(static_cast<uint8_t>(args.size()));
    s.words.push_back(0);
    s.line_numbers.push_back(static_cast<uint32_t>(s.line_numbers.size() + 1));
    s.first_arg.push_back(static_cast<uint32_t>(s.args.size()));
    for (auto& [id, expr] : args) {
      // The record must be added before its bytes, because the pool's current size is the offset
      // where the expression will begin.
      s.args.push_back({id, 0, type, 0, static_cast<uint32_t>(expr.size()),
                        static_cast<uint32_t>(s.expr_pool.size())});
      s.expr_pool.insert(s.expr_pool.end(), expr.begin(), expr.end());
    }
    s.instruction_count = static_cast<uint32_t>(s.command_codes.size());
  }
};

class ScriptLoadingTest : public ScriptEngineFixture {
 protected:

  // The game's files: error texts, commands, 1010 variables, two scripts, variable definitions
  // and labels.
  void WriteGame(const DecodedScript& script0, uint32_t version = kDataVersion) {
    // A 16-byte header with a 1 at offset 8, then one record: a 4-byte number and a
    // zero-terminated text.
    std::vector<uint8_t> qve(16, 0);
    qve[8] = 1;
    uint32_t number = 101000;
    qve.insert(qve.end(), reinterpret_cast<uint8_t*>(&number), reinterpret_cast<uint8_t*>(&number) + 4);
    // Filled with the command name, the argument name and the refused value, as in "range args
    // count 257".
    std::string text = "range %s %s %d";
    qve.insert(qve.end(), text.begin(), text.end());
    qve.push_back(0);
    folder_.Write("qvbin\\qve.qbn", qve);

    CommandDefs defs;
    // Only codes 0 and 9 get a name. Code 17 stays an empty entry, which the scripts use to stop
    // the run, and the jump code 43 lies beyond this table.
    defs.commands.resize(20);
    // Check kind 13 lets count be 256 but refuses 257.
    defs.commands[0] = {"args", {{"count", 0, 13}, {"name", 1, 0}}};
    defs.commands[9] = {"nop", {}};
    folder_.Write("qvbin\\qvc.qbn", WriteCommandDefs(defs));
    folder_.Write("qvbin\\qvt.qbn", WriteVariableHeader(1010, 2, version));
    folder_.Write("qvbin\\qvt_list.qbn", WriteScriptList({"main.txt", "sub.txt"}, {0, 0}));

    // The 3 is the number of records. Each record gives the script whose loading sets the
    // variable, 0 meaning start-up, and then the variable number.
    std::vector<uint8_t> qvv = {'Q', 'V', 'V', 0, 0, 0, 0, 0, 3, 0};
    auto put16 = [&](uint16_t v) { qvv.push_back(v & 0xFF); qvv.push_back(v >> 8); };
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) qvv.push_back((v >> (8 * i)) & 0xFF); };
    // 1000: integer 42 at start-up; 1001: three doubles 2.5 when script 1 loads; 1002: text at start-up.
    qvv.insert(qvv.end(), {1, 0}); put16(0); put16(1000); qvv.insert(qvv.end(), {1, 0});
    int64_t i64 = 42; qvv.insert(qvv.end(), reinterpret_cast<uint8_t*>(&i64), reinterpret_cast<uint8_t*>(&i64) + 8);
    // Here a 1 follows the repeated type, and a 32-bit element count comes before the value. The
    // single 2.5 fills all three elements.
    qvv.insert(qvv.end(), {2, 0}); put16(1); put16(1001); qvv.insert(qvv.end(), {2, 1}); put32(3);
    double d = 2.5; qvv.insert(qvv.end(), reinterpret_cast<uint8_t*>(&d), reinterpret_cast<uint8_t*>(&d) + 8);
    std::vector<uint8_t> init = TextExpr("はじめ");
    qvv.insert(qvv.end(), {3, 0}); put16(0); put16(1002); qvv.insert(qvv.end(), {3, 0});
    // The text is stored as an expression, with its length in 16 bits before it.
    put16(static_cast<uint16_t>(init.size())); qvv.insert(qvv.end(), init.begin(), init.end());
    folder_.Write("qvbin\\qvv.qbn", qvv);

    // SYSTEM_START points to instruction 1 of script 0, and sub to instruction 0 of script 1.
    folder_.Write("qvbin\\qvl.qbn", WriteLabelTable({{"SYSTEM_START", 0, 1, 0, 0, 0},
                                                      {"sub", 0, 0, 1, 0, 0}}));
    // The key must be the one the loader decodes with; the fixture's SetUp builds it before any
    // file is written.
    folder_.Write("qvbin\\qvt00000.qbn", EncodeScriptFile(script0, gDataKeys.script_key));
    ScriptBuilder sub;
    sub.Add(17, {});  // a code without a command
    folder_.Write("qvbin\\qvt00001.qbn", EncodeScriptFile(sub.s, gDataKeys.script_key));
  }
  // The SYSTEM object must exist by now, since the lookup result is dereferenced at once.
  ScriptTask* MainTask() {
    return static_cast<ScriptTask*>(
        FindObjectByPath(&gObjects.tasks.root, "SYSTEM", FindMode::kObject)->payload);
  }
  void Frame() {
    ++gLoop.scheduler_pass_count;
    RunTaskTree(&gObjects.tasks.root);
  }
};

TEST_F(ScriptLoadingTest, StartUpLoadsTheDataAndRunsFromTheStartLabel) {
  ScriptBuilder main;
  main.Add(9, {});                                               // 0: before the label
  main.Add(0, {{0, IntExpr(256)}, {1, TextExpr("abc")}});        // 1: SYSTEM_START
  main.Add(43, {{0, TextExpr("sub")}}, 3);                       // 2: a jump to a constant label
  main.Add(17, {});                                              // 3: a code without a command
  WriteGame(main.s);
  ASSERT_EQ(LoadScriptData(), 0) << gErrorReport.last_text;

  ScriptTask* task = MainTask();
  EXPECT_EQ(task->next_instruction, 1u);
  ASSERT_NE(task->script, nullptr);
  // The constant label of the jump was found while loading.
  EXPECT_EQ(task->script->code.args[task->script->code.first_arg[2]].expr_length, 0x10000000u + 1);
  // Start-up variables are set; script 1's are set only when it loads.
  EXPECT_EQ(VarGetIntElement(1000, 0), 42);
  EXPECT_STREQ(VarGetStringElement(1002, 0), "はじめ");
  // Type 0 marks a variable that has not been set yet.
  EXPECT_EQ(FindVariable(1001)->type, 0);
  ASSERT_EQ(LoadScript(1), 1);
  EXPECT_EQ(VarGetFloatElement(1001, 2), 2.5);
  EXPECT_EQ(LoadScript(1), 1);  // once only
  EXPECT_EQ(LoadScript(7), 0);  // no such file

  Frame();
  // Ran 1, jumped to "sub" in script 1 and stopped at its code without a command.
  EXPECT_EQ(task->script_number, 1u);
  // The position has already moved past the failing instruction 0.
  EXPECT_EQ(task->next_instruction, 1u);
  // Neither the jump nor the unknown code replaced the arguments bound for instruction 1, so they
  // can still be read here.
  ASSERT_NE(ArgById(0), nullptr);
  EXPECT_EQ(ArgById(0)->value, 256);
  EXPECT_EQ(ArgById(1)->text, "abc");
  EXPECT_EQ(ArgById(2), nullptr);
  EXPECT_EQ(gErrorReport.last_number, 900050u);
  EXPECT_EQ(StopFlag.load(), 1);
}

TEST_F(ScriptLoadingTest, AnArgumentOutOfRangeStopsBeforeTheHandler) {
  ScriptBuilder main;
  main.Add(9, {});
  main.Add(0, {{0, IntExpr(257)}});
  main.Add(17, {});
  WriteGame(main.s);
  ASSERT_EQ(LoadScriptData(), 0);
  Frame();
  EXPECT_EQ(gErrorReport.last_number, 101000u);
  EXPECT_EQ(gErrorReport.last_text,
            "[対象ファイル]\nmain.txt\n\n[場所]\n2 行目\n\n[内容]\n\nrange args count 257");
  EXPECT_EQ(MainTask()->next_instruction, 2u);  // instruction 2 never ran
}

TEST_F(ScriptLoadingTest, AWrongVersionStopsStartUp) {
  ScriptBuilder main;
  main.Add(9, {});
  WriteGame(main.s, 480);
  EXPECT_EQ(LoadScriptData(), -1);
  // The number is recorded even though the game's error texts contain only 101000.
  EXPECT_EQ(gErrorReport.last_number, 105000u);
}

}  // namespace
}  // namespace qv
