// The script writer against the engine: what it writes must load with the engine's loader, bind
// with its binder and evaluate with its evaluator to what the source says; block and loop targets
// are checked by decoding the compiled files, since the control-flow handlers read exactly those.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/error_texts.h"
#include "foundation/file_io.h"
#include "foundation/main_loop.h"
#include "foundation/pack_index.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "script/bind_args.h"
#include "script/engine_tables.h"
#include "script/expr_eval.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/variables.h"
#include "tests/unit/script_engine_fixture.h"
#include "tools/script_compiler/script_compiler.h"

namespace qv {
namespace {

ScriptSources Sources(std::vector<SourceFile> scripts, std::string project = "",
                      std::string error_texts = "") {
  ScriptSources sources;
  sources.scripts = std::move(scripts);
  if (!project.empty()) sources.project = {kProjectFileName, project}, sources.has_project = true;
  if (!error_texts.empty())
    sources.error_texts = {kErrorTextFileName, error_texts}, sources.has_error_texts = true;
  return sources;
}

const std::vector<uint8_t>& FileOf(const std::vector<CompiledFile>& files,
                                   const std::string& name) {
  for (const CompiledFile& file : files)
    if (file.name == name) return file.bytes;
  static const std::vector<uint8_t> kNone;
  ADD_FAILURE() << "no file " << name;
  return kNone;
}

class ScriptCompilerTest : public ScriptEngineFixture {
 protected:
  std::vector<CompiledFile> Compile(const ScriptSources& sources) {
    std::vector<CompiledFile> files;
    std::string error;
    EXPECT_EQ(CompileScripts(sources, &files, &error), 0) << error;
    return files;
  }
  DecodedScript Decode(const std::vector<CompiledFile>& files, uint32_t script) {
    DecodedScript decoded;
    EXPECT_EQ(DecodeScriptFile(FileOf(files, ScriptFileName(script)), gDataKeys.script_key,
                               ScriptFileName(script), &decoded),
              0);
    return decoded;
  }
  // Puts the files in the data folder and runs the engine's start-up loading.
  int Load(const std::vector<CompiledFile>& files) {
    for (const CompiledFile& file : files) folder_.Write(file.name, file.bytes);
    return LoadScriptData();
  }
  ScriptTask* MainTask() {
    return static_cast<ScriptTask*>(
        FindObjectByPath(&gObjects.tasks.root, "SYSTEM", FindMode::kObject)->payload);
  }
};

// Each case is one assignment; its value is evaluated with the engine's evaluator the way the
// assignment command evaluates it for that variable's type, and compared with C++'s answer.
TEST_F(ScriptCompilerTest, ExpressionsEvaluateInTheEngineAsWritten) {
  struct Case {
    std::string source;  // the assignment
    uint8_t type;        // evaluator type the writer must choose
    int64_t int_value;
    double float_value;
    std::string text;
  } cases[] = {
      {"r = 1 + 2 * 3", 1, 1 + 2 * 3},
      {"r = (1 + 2) * 3 - -4", 1, (1 + 2) * 3 - -4},
      {"r = -7 / 2 + -7 % 2 * 10", 1, -7 / 2 + -7 % 2 * 10},
      {"r = 7 / 0 + 7 % 0", 1, 0},
      {"r = a * 1000000 + 0x7FFFFFFFFF", 1, 7 * 1000000 + 0x7FFFFFFFFFLL},
      {"r = 1 < 2 && 3 >= 4 || 5 != 5", 1, (1 < 2 && 3 >= 4) || 5 != 5},
      {"r = 6 & 3 | 8 ^ 1", 1, (6 & 3) | (8 ^ 1)},
      {"r = 1 + 2 == 3", 1, 1},
      {"r = !0 + !a * 10 + ~0 * 100", 1, 1 + 0 - 100},
      {"r = num(\"42\") + 1", 1, 43},
      {"r = t == \"abc\"", 1, 1},
      {"r = f * 2 > 4.9", 2, 1},  // compared as doubles: 5.0 > 4.9
      {"r = 2.9 * 2", 2, 5},
      {"r = sys[49] + sys[108]", 1, 999 + 481},
      {"r = `a", 1, MakeReferenceCode(1000, 0)},
      {"r += 1", 1, 1},
      {"g = 7 / 2", 1, 0, 3.5},  // a double variable's value is computed with doubles
      {"g = f * 2 + 0.25", 2, 0, 2.5 * 2 + 0.25},
      {"g = -f + a", 2, 0, -2.5 + 7},
      {"s = t + \"def\"", 3, 0, 0, "abcdef"},
      {"s = str(a) + \"!\"", 3, 0, 0, "7!"},
      {"s = str(f)", 4, 0, 0, "2.500000"},
      {"s = \"a\\\\b\\\"c|'\\n\"", 3, 0, 0, "a\\b\"c|'\n"},
      {"s = \"表示|ソ\"", 3, 0, 0, "表示|ソ"},  // second bytes 0x5C and 0x83 0x5C
  };
  std::string source =
      "global int a = 7\nglobal float f = 2.5\nglobal string t = \"abc\"\n"
      "int r\nfloat g\nstring s\nlabel SYSTEM_START\n";
  for (const Case& c : cases) source += c.source + "\n";
  ASSERT_EQ(Load(Compile(Sources({{"main.txt", source}}))), 0) << gErrorReport.last_text;

  const DecodedScript& code = ScriptAt(0)->code;
  ASSERT_EQ(code.instruction_count, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const ArgRecord& value = code.args[code.first_arg[i] + 1];
    const uint8_t* expr = code.expr_pool.data() + value.expr_offset;
    EXPECT_EQ(code.command_codes[i], 54) << c.source;
    EXPECT_EQ(value.evaluator_type, c.type) << c.source;
    char text[kExprStringBytes];
    switch (c.source[0]) {
      case 'r':
        EXPECT_EQ(ExprEvalIntOfType(value.evaluator_type, expr, value.expr_length), c.int_value)
            << c.source;
        break;
      case 'g':
        EXPECT_EQ(ExprEvalFloatOfType(value.evaluator_type, expr, value.expr_length), c.float_value)
            << c.source;
        break;
      default:
        ExprEvalStringOfType(value.evaluator_type, text, sizeof text, expr, value.expr_length);
        EXPECT_EQ(std::string(text), c.text) << c.source;
    }
    EXPECT_EQ(StopFlag.load(), 0) << c.source << ": " << gErrorReport.last_text;
  }
  // The compound assignment's operator rides on the target record.
  EXPECT_EQ(code.args[code.first_arg[15]].assign_op, 1);
}

TEST_F(ScriptCompilerTest, TargetsNameTheVariableAndElementTheEngineWrites) {
  const char* source =
      "int m[3][4]\nglobal string names[2]\nlabel SYSTEM_START\n"
      "m[1][2] = 5\nm[] = 0\nnames[1] += \"x\"\nsys[15] = 0\nresize m[5][8] = 1\n";
  ASSERT_EQ(Load(Compile(Sources({{"main.txt", source}}))), 0) << gErrorReport.last_text;
  const DecodedScript& code = ScriptAt(0)->code;
  struct Expect {
    uint32_t variable;
    int64_t element;
    uint8_t whole;
  } expect[] = {{1000, 6, 0}, {1000, 0, 1}, {1001, 1, 0}, {15, 0, 0}};
  for (size_t i = 0; i < std::size(expect); ++i) {
    const ArgRecord& target = code.args[code.first_arg[i]];
    ExprEvalIntOfType(target.evaluator_type, code.expr_pool.data() + target.expr_offset,
                      target.expr_length);
    EXPECT_EQ(ExprGetLastVariable().number, expect[i].variable) << i;
    EXPECT_EQ(ExprGetLastVariable().element, expect[i].element) << i;
    EXPECT_EQ(ExprGetLastVariable().whole_variable, expect[i].whole) << i;
  }
  EXPECT_EQ(code.args[code.first_arg[2]].assign_op, 1);
  // The resize is the integer declaration: with the declaring flag the subscript's indices are
  // the new sizes.
  ASSERT_EQ(code.command_codes[4], 51);
  const ArgRecord& declared = code.args[code.first_arg[4]];
  ExprSetDeclaring(true);
  ExprEvalInt(code.expr_pool.data() + declared.expr_offset, declared.expr_length);
  ExprSetDeclaring(false);
  ASSERT_EQ(gExprEval.index_count, 2);
  EXPECT_EQ(gExprEval.indices[0], 5);
  EXPECT_EQ(gExprEval.indices[1], 8);
}

// The block and loop targets, the branch ends and the depths of labels, as the control-flow
// commands will read them.
TEST_F(ScriptCompilerTest, BlocksAndLoopsStoreTheirTargets) {
  const char* source =
      "int a\n"
      "label SYSTEM_START\n"
      "if a == 1\n"      // 0 if
      "  nop\n"          // 1
      "elseif a == 2\n"  // 2 branch end, 3 else-if
      "  label in_if\n"
      "  leave\n"      // 4
      "else\n"         // 5 branch end, 6 else
      "  if a\n"       // 7 if without else
      "    retry 2\n"  // 8
      "  end if\n"     // 9
      "end if\n"       // 10
      "loop 3\n"       // 11
      "  loop -1\n"    // 12
      "    label in_loops\n"
      "    break 2\n"   // 13
      "    continue\n"  // 14
      "  end loop\n"    // 15
      "end loop\n";     // 16
  std::vector<CompiledFile> files = Compile(Sources({{"main.txt", source}}));
  DecodedScript code = Decode(files, 0);
  std::vector<uint8_t> codes(code.command_codes.begin(), code.command_codes.end());
  EXPECT_EQ(codes, (std::vector<uint8_t>{45, 9, 46, 11, 47, 46, 11, 45, 48, 49, 49, 56, 56, 57, 58,
                                         59, 59}));
  auto target = [&](uint32_t instruction, uint32_t record) {
    EXPECT_LT(record, code.arg_counts[instruction]);
    return code.args[code.first_arg[instruction] + record].expr_length;
  };
  EXPECT_EQ(target(0, 1), 3u);       // if: the else-if
  EXPECT_EQ(target(0, 2), 10u);      // if: the end
  EXPECT_EQ(target(3, 1), 6u);       // else-if: the plain else
  EXPECT_EQ(code.arg_counts[6], 0);  // a plain else has no records
  EXPECT_EQ(target(7, 1), 0u);       // no else: false goes to the end
  EXPECT_EQ(target(7, 2), 9u);
  EXPECT_EQ(target(11, 1), 16u);
  EXPECT_EQ(target(12, 1), 15u);
  EXPECT_EQ(code.arg_counts[14], 0);    // continue without a count
  EXPECT_EQ(code.line_numbers[2], 5u);  // the branch end carries the else's line
  EXPECT_EQ(code.line_numbers[16], 19u);

  // Counts and conditions evaluate; the loader accepts every record (targets included).
  ASSERT_EQ(Load(files), 0) << gErrorReport.last_text;
  const DecodedScript& loaded = ScriptAt(0)->code;
  const ArgRecord& count = loaded.args[loaded.first_arg[12]];
  EXPECT_EQ(ExprEvalIntOfType(count.evaluator_type, loaded.expr_pool.data() + count.expr_offset,
                              count.expr_length),
            -1);
  const ArgRecord& times = loaded.args[loaded.first_arg[13]];
  EXPECT_EQ(ExprEvalIntOfType(times.evaluator_type, loaded.expr_pool.data() + times.expr_offset,
                              times.expr_length),
            2);

  // A target lies in a record's length field: one beyond every expression still loads.
  std::string nops = "label SYSTEM_START\nloop -1\n";
  for (int i = 0; i < 40; ++i) nops += "nop\n";
  DecodedScript long_loop = Decode(Compile(Sources({{"main.txt", nops + "end loop\n"}})), 0);
  EXPECT_EQ(long_loop.args[1].expr_length, 41u);

  LabelTable labels;
  ASSERT_EQ(ParseLabelTable(FileOf(files, "qvbin\\qvl.qbn"), &labels), 0);
  struct Depth {
    const char* name;
    uint32_t instruction;
    int8_t blocks, loops;
  } depths[] = {{"SYSTEM_START", 0, 0, 0}, {"in_if", 4, 1, 0}, {"in_loops", 13, 0, 2}};
  for (const Depth& d : depths) {
    int index = FindLabel(labels, d.name);
    ASSERT_GE(index, 0) << d.name;
    EXPECT_EQ(labels.labels[index].instruction, d.instruction) << d.name;
    EXPECT_EQ(labels.labels[index].block_depth, d.blocks) << d.name;
    EXPECT_EQ(labels.labels[index].loop_depth, d.loops) << d.name;
  }
}

TEST_F(ScriptCompilerTest, CallsAndReturnsCarryTheirCountsAndLabels) {
  std::vector<CompiledFile> files =
      Compile(Sources({{"main.txt",
                        "string who = \"x\"\nlabel SYSTEM_START\ngosub 処理(1, 2.5, who + \"!\", "
                        "3)\njump SYSTEM_START\n"
                        "gosub (\"処\" + \"理\")\n"},
                       {"sub.txt", "label 処理\nreturn sys[53][1] * 2, \"ok\"\nreturn\n"}}));
  DecodedScript main = Decode(files, 0);
  DecodedScript sub = Decode(files, 1);
  auto ids = [](const DecodedScript& code, uint32_t instruction) {
    std::vector<uint8_t> out;
    for (uint32_t a = 0; a < code.arg_counts[instruction]; ++a)
      out.push_back(code.args[code.first_arg[instruction] + a].id);
    return out;
  };
  EXPECT_EQ(main.words[0], (2 << 11) | (1 << 6) | (1 << 1));
  EXPECT_EQ(ids(main, 0), (std::vector<uint8_t>{0, 1, 17, 33, 2}));
  EXPECT_EQ(main.words[2], 0);
  EXPECT_EQ(sub.words[0], (1 << 11) | (1 << 1));
  EXPECT_EQ(ids(sub, 0), (std::vector<uint8_t>{0, 32}));
  EXPECT_EQ(sub.arg_counts[1], 0);
  EXPECT_EQ(sub.words[1], 0);

  // The engine finds the constant labels while loading; the built one stays a text.
  ASSERT_EQ(Load(files), 0) << gErrorReport.last_text;
  int start = FindLabel(gScripts.labels, "SYSTEM_START");
  int called = FindLabel(gScripts.labels, "処理");
  ASSERT_GE(called, 0);
  const DecodedScript& loaded = ScriptAt(0)->code;
  const ArgRecord& gosub = loaded.args[loaded.first_arg[0]];
  EXPECT_EQ(gosub.evaluator_type | (gosub.assign_op << 8), called);
  EXPECT_EQ(loaded.args[loaded.first_arg[1]].expr_length, 0x10000000u + start);
  const ArgRecord& built = loaded.args[loaded.first_arg[2]];
  char text[64];
  ExprEvalString(text, sizeof text, loaded.expr_pool.data() + built.expr_offset, built.expr_length);
  EXPECT_STREQ(text, "処理");
  // The double parameter is a raw expression the call evaluates with doubles.
  const ArgRecord& d1 = loaded.args[loaded.first_arg[0] + 2];
  EXPECT_EQ(ExprEvalDouble(loaded.expr_pool.data() + d1.expr_offset, d1.expr_length), 2.5);
  CommandDefs defs;
  ASSERT_EQ(ParseCommandDefs(FileOf(files, "qvbin\\qvc.qbn"), &defs), 0);
  EXPECT_EQ(defs.commands[44].args[17].value_kind, 2);
  EXPECT_EQ(defs.commands[44].args[33].name, "s1");
  EXPECT_EQ(defs.commands[77].args[16].name, "d1");
}

// The whole way: sources in a folder, written to the data folder, loaded by the engine, run up to
// the first command the engine does not have yet.
TEST_F(ScriptCompilerTest, AFolderCompilesLoadsAndRuns) {
  folder_.Folder("script");
  folder_.Write("script\\b.txt",
                "global int hp = -3 group 2\nglobal float rate[2][3] = 1.5\n"
                "global string title = \"はじめ\" + \"！\"\nnop\nlabel SYSTEM_START\n"
                "args0(value = hp * 2, text = title)\nargs0(value += 1, flag = 2)\n");
  folder_.Write("script\\a.txt", "int own = 42\nlabel far\nnop\n");
  folder_.Write("script\\notes.md", "not a script");
  folder_.Write("script\\project.cfg",
                "// the game\ntitle = 試験\nwidth = 800\nheight = 600\n"
                "first = b.txt\ndebug = 1\n");
  folder_.Write("script\\errors.cfg", "101000 range %s %s %d\n\n123456 ver\\nsion\n");
  ScriptSources sources;
  std::string error;
  ASSERT_EQ(ReadScriptFolder("script", &sources, &error), 0) << error;
  ASSERT_EQ(sources.scripts.size(), 2u);
  EXPECT_EQ(sources.scripts[0].name, "a.txt");
  std::vector<CompiledFile> files;
  ASSERT_EQ(CompileScripts(sources, &files, &error), 0) << error;
  ASSERT_EQ(WriteCompiledFiles(".", files, &error), 0) << error;
  for (const CompiledFile& file : files) {
    std::FILE* in = OpenFile(file.name, "rb");
    ASSERT_NE(in, nullptr) << file.name;
    std::vector<uint8_t> bytes(file.bytes.size() + 1);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), in), file.bytes.size()) << file.name;
    std::fclose(in);
    bytes.pop_back();
    EXPECT_EQ(bytes, file.bytes) << file.name;
    folder_.Write(file.name, file.bytes);  // removed with the test folder
  }

  ASSERT_EQ(LoadScriptData(), 0) << gErrorReport.last_text;
  EXPECT_EQ(gScripts.list.names, (std::vector<std::string>{"b.txt", "a.txt"}));
  EXPECT_EQ(gScripts.header.highest_variable, 1003u);
  EXPECT_EQ(gScripts.header.script_count, 2u);
  EXPECT_EQ(VarGetIntElement(1000, 0), -3);
  EXPECT_EQ(VarGetFloatElement(1001, 5), 1.5);
  EXPECT_STREQ(VarGetStringElement(1002, 0), "はじめ！");
  EXPECT_EQ(FindVariable(1000)->attribute, 2);  // its save group
  EXPECT_EQ(FindVariable(1001)->attribute, 0);
  EXPECT_EQ(FindVariable(1003)->type, 0);  // a's own variable waits for its script
  ASSERT_EQ(LoadScript(1), 1);
  EXPECT_EQ(VarGetIntElement(1003, 0), 42);
  EXPECT_STREQ(GetErrorText(123456), "ver\nsion");

  ScriptTask* task = MainTask();
  EXPECT_EQ(task->next_instruction, 1u);
  ++gLoop.scheduler_pass_count;
  RunTaskTree(&gObjects.tasks.root);
  // The first command bound its arguments; the second's flag fails its check on its own line.
  EXPECT_EQ(gErrorReport.last_number, 101000u);
  EXPECT_EQ(gErrorReport.last_text,
            "[対象ファイル]\nb.txt\n\n[場所]\n7 行目\n\n[内容]\n\nrange args0 flag 2");
  EXPECT_EQ(ArgById(0)->value, 1);  // the operator is the command's to apply
  EXPECT_EQ(ArgById(0)->assign_op, 1u);

  EngineConfig config;
  ASSERT_EQ(ParseEngineConfig(FileOf(files, "qvbin\\qvcfg.qbn"), 1024, 768, &config), 0);
  EXPECT_EQ(config.client_width, 800);
  EXPECT_EQ(config.client_height, 600);
  EXPECT_EQ(config.title, "試験");
  EXPECT_EQ(config.debug_mode, 1);
  EXPECT_EQ(config.framed, 1);
}

// Without an error-text file every error still shows a text that says what happened (running off
// the end of a script is the first an author meets); the file replaces texts number by number.
TEST_F(ScriptCompilerTest, ErrorTextsHaveDefaultsThatTheErrorTextFileReplaces) {
  struct Case {
    const char* error_texts;
    const char* end_text;  // the report of running off the end, after the script prefix
  } cases[] = {
      {"",
       "[内部エラー]\n\nスクリプトの続きを実行できません。\n"
       "スクリプトの終わりに達したか、データが壊れています。"},
      {"900000 ran off the end\n", "ran off the end"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    ASSERT_EQ(CompileAndLoad(Sources({{"a.txt", "label SYSTEM_START\nnop\n"}}, "", c.error_texts)),
              0);
    RunPass();
    EXPECT_EQ(gErrorReport.last_number, 900000u) << c.end_text;
    EXPECT_TRUE(gErrorReport.last_text.ends_with(c.end_text)) << gErrorReport.last_text;
    EXPECT_EQ(FormatErrorText(GetErrorText(101000), {"wait", "frames", -1, 0, 100}),
              "wait: 引数 frames の値 -1 が\n範囲 0 から 100 の外です。");
    EXPECT_STREQ(GetErrorText(108180), "[%s]ラベルが\n見つかりません。");
  }
}

TEST_F(ScriptCompilerTest, BadInputNamesTheFileAndLine) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"label SYSTEM_START\nwait(frames = 1 +)", "a.txt:2: unexpected ')'"},
      {"label SYSTEM_START\nwiat(frames = 1)", "a.txt:2: unknown command or variable 'wiat'"},
      {"label SYSTEM_START\nwait(frame = 1)", "a.txt:2: command 'wait' has no argument 'frame'"},
      {"label SYSTEM_START\nwait(frames = 1, frames = 2)",
       "a.txt:2: argument 'frames' is given twice"},
      {"label SYSTEM_START\nwait(frames = \"1\")", "a.txt:2: argument 'frames' takes a number"},
      {"label SYSTEM_START\nargs0(text = 1)", "a.txt:2: argument 'text' takes a text"},
      {"label SYSTEM_START\nsave(dno = 1, var = 1)",
       "a.txt:2: argument 'var' takes a variable, whole (name[]) or one element"},
      {"label SYSTEM_START\nargs0(value = x)", "a.txt:2: unknown variable 'x'"},
      {"label SYSTEM_START\n\nlabel SYSTEM_START",
       "a.txt:3: label 'SYSTEM_START' is already defined at a.txt:1"},
      {"int v\nglobal float v\nlabel SYSTEM_START",
       "a.txt:2: variable 'v' is already declared at a.txt:1"},
      {"label SYSTEM_START\nint wait", "a.txt:2: 'wait' is the name of a command"},
      {"int v group 5\nlabel SYSTEM_START", "a.txt:1: a save group is 1, 2, 3 or 4"},
      {"label SYSTEM_START\njump elsewhere", "a.txt:2: unknown label 'elsewhere'"},
      {"label SYSTEM_START\nif 1\nloop 2\nend if",
       "a.txt:4: 'end if' but the innermost open block is the loop of line 3"},
      {"label SYSTEM_START\nif 1\n", "a.txt:2: 'if' is not closed with 'end if'"},
      {"label SYSTEM_START\nif 1\nelse\nelse if 2\nend if",
       "a.txt:4: the if block of line 2 already had its plain 'else'"},
      {"label SYSTEM_START\nloop 2\nbreak 2\nend loop",
       "a.txt:3: 'break 2' but 1 loop(s) are open"},
      {"label SYSTEM_START\ncontinue", "a.txt:2: 'continue' outside a loop"},
      {"label SYSTEM_START\nif \"yes\"\nend if", "a.txt:2: a condition must be a number"},
      {"float f\nlabel SYSTEM_START\nf = 7 % 2", "a.txt:3: %, &, |, ^ and ~ compute nothing"},
      {"int i\nlabel SYSTEM_START\ni = 2.5 & 1", "a.txt:3: %, &, |, ^ and ~ compute nothing"},
      {"string s\nlabel SYSTEM_START\ns = 1", "a.txt:3: a string variable takes a text"},
      {"string s\nlabel SYSTEM_START\ns = \"a\" + 1",
       "a.txt:3: '+' joins two texts or adds two numbers"},
      {"int m[2][2]\nlabel SYSTEM_START\nm[1] = 1",
       "a.txt:3: 'm' has 2 dimension(s), 1 index(es) given"},
      {"int m[2]\nlabel SYSTEM_START\nm = 1", "a.txt:3: 'm' is an array"},
      {"int n = v\nlabel SYSTEM_START", "a.txt:1: an initial value cannot read variables"},
      {"int n[0]\nlabel SYSTEM_START",
       "a.txt:1: an array size must be a whole number of 1 or more"},
      {"label SYSTEM_START\ngosub SYSTEM_START(str(1.5))",
       "a.txt:2: a text parameter is evaluated with integer arithmetic"},
      {"label SYSTEM_START\nsys[999] = 1", "a.txt:2: unknown system variable 999"},
      {"label SYSTEM_START\nargs0(text = \"open)", "a.txt:2: a text is not closed"},
      {"label SYSTEM_START\nnop $", "a.txt:2: unexpected character '$'"},
      {"label SYSTEM_START\nnop 1", "a.txt:2: unexpected '1' at the end of the statement"},
      {"\xEF\xBB\xBFlabel SYSTEM_START", "a.txt:1: the file starts with a UTF-8 byte-order mark"},
      // Saved as UTF-8 without the mark: named at the first line with a multi-byte character,
      // not where its bytes read as Shift-JIS first go wrong.
      {"label SYSTEM_START\nnop\nsay \"\xE3\x81\x82\xE3\x81\x84\"\nsay \"\xE3\x82\x82\"",
       "a.txt:3: looks like UTF-8: save it as Shift-JIS"},
      {"label start", "no script has the label SYSTEM_START"},
  };
  for (const Case& c : cases) {
    std::vector<CompiledFile> files;
    std::string error;
    EXPECT_NE(CompileScripts(Sources({{"a.txt", c.source}}), &files, &error), 0) << c.source;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << "\n  got: " << error;
    EXPECT_TRUE(files.empty()) << c.source;
  }
  // Names up to the limit are taken, one byte more is refused.
  std::string name(kMaxNameBytes, 'n');
  std::vector<CompiledFile> files;
  std::string error;
  EXPECT_EQ(
      CompileScripts(Sources({{"a.txt", "label SYSTEM_START\nlabel " + name}}), &files, &error), 0)
      << error;
  EXPECT_NE(CompileScripts(Sources({{"a.txt", "label SYSTEM_START\nlabel " + name + "n"}}), &files,
                           &error),
            0);
  EXPECT_EQ(error, "a.txt:2: a label name longer than 255 bytes");
  // Expressions nest up to 200 levels, through parentheses and signs alike; deeper ones are refused
  // before they run the writer out of stack.
  auto nested = [](int levels, const char* open, const char* close) {
    std::string expr;
    for (int i = 0; i < levels; ++i) expr += open;
    expr += "1";
    for (int i = 0; i < levels; ++i) expr += close;
    return "label SYSTEM_START\nwait(frames = " + expr + ")";
  };
  EXPECT_EQ(CompileScripts(Sources({{"a.txt", nested(199, "(", ")")}}), &files, &error), 0)
      << error;
  for (const std::string& source :
       {nested(200, "(", ")"), nested(200, "-", ""), nested(100000, "(", ")")}) {
    EXPECT_NE(CompileScripts(Sources({{"a.txt", source}}), &files, &error), 0);
    EXPECT_EQ(error, "a.txt:2: the expression nests deeper than 200 levels");
  }

  struct ProjectCase {
    const char* project;
    const char* error;
  } projects[] = {
      {"colour = 3", "project.cfg:1: unknown setting 'colour'"},
      {"\nsound = 3", "project.cfg:2: 'sound' is 0..2"},
      {"width = 100\nheight = 100", "project.cfg: the window is 0 x 0"},
      {"first = none.txt", "project.cfg: the first script 'none.txt' is not there"},
  };
  for (const ProjectCase& c : projects) {
    EXPECT_NE(CompileScripts(Sources({{"a.txt", "label SYSTEM_START"}}, c.project), &files, &error),
              0);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.project << "\n  got: " << error;
  }
}

}  // namespace
}  // namespace qv
