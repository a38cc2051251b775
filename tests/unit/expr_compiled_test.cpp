#include "script/expr_compiled.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "script/assign_ops.h"
#include "foundation/error_report.h"
#include "script/expr_eval.h"
#include "script/expr_format.h"
#include "script/system_vars.h"
#include "script/variables.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/expr_code.h"

namespace qv {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// What an evaluation leaves behind that a command can read afterwards.
struct Outcome {
  int64_t value;
  double stack_double;
  uint16_t stack_text;
  uint16_t depth;
  uint8_t mode;
  uint8_t opcode;
  uint8_t index_count;
  std::array<int64_t, kExprMaxIndices> indices;  // all of them: a walk of two indices before
  ExprLastVariable last;
  std::string error;

  bool operator==(const Outcome& o) const {
    return value == o.value && std::memcmp(&stack_double, &o.stack_double, sizeof(double)) == 0 &&
           stack_text == o.stack_text && depth == o.depth && mode == o.mode && opcode == o.opcode &&
           index_count == o.index_count && indices == o.indices &&
           last.number == o.last.number && last.element == o.last.element &&
           last.sigil_kind == o.last.sigil_kind && last.whole_variable == o.last.whole_variable &&
           error == o.error;
  }
};

class ExprCompiledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    gErrorReport.position_source = nullptr;
    ASSERT_EQ(AllocVariableTable(1100), 0);
    RegisterSysVarGetters();
    Declare(1000, kVarTypeInt)->ints[0] = 40;
    Declare(1001, kVarTypeInt)->ints[0] = -3;
    Declare(1002, kVarTypeFloat)->doubles[0] = 2.75;
    ASSERT_EQ(VarAllocate(FindVariable(1003), kVarTypeString, 0, nullptr), 0);
    // Arrays of each type, an index variable, and a system variable read through its getter.
    const uint32_t four[] = {4};
    Variable* ints = FindVariable(1005);
    ASSERT_EQ(VarAllocate(ints, kVarTypeInt, 1, four), 0);
    for (int64_t i = 0; i < 4; ++i) ints->ints[i] = 10 * i + 1;
    ASSERT_EQ(VarAllocate(FindVariable(1006), kVarTypeFloat, 1, four), 0);
    ASSERT_EQ(VarAllocate(FindVariable(1007), kVarTypeString, 1, four), 0);
    Declare(1008, kVarTypeInt)->ints[0] = 3;
    ASSERT_EQ(VarAllocate(FindVariable(53), kVarTypeInt, 1, four), 0);
    const uint32_t two_by_three[] = {2, 3};
    Variable* grid = FindVariable(1009);
    ASSERT_EQ(VarAllocate(grid, kVarTypeInt, 2, two_by_three), 0);
    for (int64_t i = 0; i < 6; ++i) grid->ints[i] = 100 + i;
  }
  void TearDown() override { ResetEngineState(); }

  static Variable* Declare(uint32_t number, uint8_t type) {
    Variable* v = FindVariable(number);
    EXPECT_EQ(VarAllocate(v, type, 0, nullptr), 0);
    return v;
  }

  // Runs the code with the state the previous evaluation of `before` left, by one path or the
  // other, and returns what it leaves.
  static Outcome Run(const Code& code, uint8_t type, bool compact, const Code& before) {
    ExprEvalInt(before.bytes.data(), before.bytes.size());
    const CompiledExpr compiled = CompileExpr(code.bytes.data(), code.bytes.size());
    const int64_t value =
        compact ? ExprEvalIntCompiled(&compiled, type, code.bytes.data(), code.bytes.size())
                : ExprEvalIntOfType(type, code.bytes.data(), code.bytes.size());
    const ExprEvalState& s = gExprEval;
    return Outcome{value,    s.stack[0].d,  s.stack[0].text, s.depth, s.mode,
                   s.opcode, s.index_count, s.indices,    s.last,  TakeReportedError()};
  }
};

// Every expression evaluates alike through its compact form and through the records, whatever
// the evaluator type and whatever the previous evaluation left, and those that combine only
// integers have a compact form.
TEST_F(ExprCompiledTest, CompactFormLeavesWhatTheRecordsLeave) {
  struct Case {
    Code code;
    bool has_compact_form;
  };
  const Case cases[] = {
      {Code().H(1000).H(1001).Op('+'), true},
      {Code().H(1000), true},
      {Code().B(-1), true},
      {Code().W(-300).I(-70000).Op('-'), true},
      {Code().L(kMax).L(1).Op('+'), true},
      {Code().L(kMin).L(-1).Op('/'), true},
      {Code().L(kMin).L(-1).Op('%'), true},
      {Code().H(1000).L(0).Op('/'), true},
      {Code().H(1000).L(7).Op('%').Op('R'), true},
      {Code().L(12).L(10).Op('A').L(3).Op('O').L(5).Op('^'), true},
      // Three operands and two operators, left to right and nested, a double among them giving
      // way, elements checked before any is read.
      {Code().H(1000).L(100).Op('%').L(40).Op('='), true},
      {Code().H(1000).H(1001).L(2).Op('*').Op('-'), true},
      {Code().H(1000).H(1002).L(2).Op('*').Op('-'), true},
      {Code().Elem(1005, {1}).Elem(1005, {2}).H(1001).Op('*').Op('+'), true},
      {Code().Elem(1005, {3}).L(7).Op('/').Elem(1005, {9}).Op('+'), true},
      {Code().H(1001).H(1000).Op('<'), true},
      {Code().H(1001).H(1000).Op('>'), true},
      {Code().H(1000).L(40).Op('S'), true},
      {Code().H(1000).L(41).Op('Z'), true},
      {Code().H(1000).L(40).Op('='), true},
      {Code().H(1000).L(40).Op('!'), true},
      {Code().L(2).L(0).Op('&').L(1).Op('|'), true},
      {Code().L(int64_t{1} << 62).L(4).Op('*'), true},
      // A double variable, an undeclared one, a text and one past the table are met only when
      // the compact form runs: it gives way to the records.
      {Code().H(1000).H(1002).Op('+'), true},
      {Code().H(1004).L(1).Op('+'), true},
      {Code().H(1003), true},
      {Code().H(1099).H(2000).Op('+'), true},
      // Elements with one index, a literal or a plain variable, of script and system variables;
      // an index outside the array, a number array of doubles or texts give way to the records.
      {Code().Elem(1005, {2}), true},
      {Code().V(1005).H(1008).Op(')'), true},
      {Code().Elem(1005, {1}).H(1000).Op('+'), true},
      {Code().H(1000).Elem(1005, {3}).Op('*').Elem(1005, {0}).Op('-'), true},
      {Code().Elem(53, {1}).Elem(53, {2}).L(2).Op('*').Op('+'), true},
      {Code().Elem(1005, {4}), true},
      {Code().Elem(1005, {-1}), true},
      {Code().Elem(1009, {1}), true},  // one index of two: the row's first element
      {Code().Elem(1009, {2}), true},
      {Code().V(1005).H(1000).Op(')'), true},
      {Code().V(1005).H(1002).Op(')'), true},
      {Code().Elem(1006, {1}), true},
      {Code().Elem(1007, {1}), true},
      {Code().Elem(1099, {0}), true},
      // Indices worked out, read in the walk's order; outside the array, a double in the index,
      // an array of texts or of two dimensions give way.
      {Code().V(1005).L(1).L(1).Op('+').Op(')'), true},
      {Code().V(1005).H(1008).L(7).Op('*').L(4).Op('%').Op(')'), true},
      {Code().H(1000).V(1005).H(1008).Op('R').L(4).Op('+').Op(')').Op('+'), true},
      {Code().V(1005).H(1008).L(1).Op('+').Op(')'), true},
      {Code().V(1005).H(1002).L(0).Op('+').Op(')'), true},
      {Code().V(1007).L(1).L(1).Op('+').Op(')'), true},
      {Code().V(1009).L(0).L(1).Op('+').Op(')'), true},
      {Code().Elem(1005, {1}).V(1005).H(1000).L(39).Op('-').Op(')').Op('*'), true},
      // No compact form: doubles, system variables, sigils, too many records, stray values,
      // elements of two indices, a worked-out index of a system variable or beside one, nested
      // subscripts, elements through a reference code.
      {Code().Elem(1005, {1, 0}), false},
      {Code().V(53).L(1).L(0).Op('+').Op(')'), false},
      {Code().Elem(53, {1}).V(1005).L(1).L(1).Op('+').Op(')').Op('+'), false},
      {Code().V(1005).V(1005).L(1).Op(')').L(0).Op('+').Op(')'), false},
      {Code().V(1005).H(10).Op(')'), false},
      {Code().Elem(1005, {1}, kExprSigilBacktick), false},
      {Code().Elem(50, {1}), false},
      {Code().F(2.5), false},
      {Code().H(10), false},
      {Code().H(1000, kExprSigilBacktick), false},
      {Code().L(1).L(2).L(3).L(4).Op('+').Op('+').Op('+').Op('R'), false},
      {Code().L(1).L(2).L(3).L(4).Op('+').Op('+').Op('+'), true},
      {Code().L(1).L(2), false},
      {Code().Op('+'), false},
      {Code(), false},
  };
  const Code befores[] = {Code().H(1001), Code().L(5), Code().Elem(1009, {1, 2})};
  for (const Case& c : cases) {
    const size_t index = static_cast<size_t>(&c - cases);
    EXPECT_EQ(CompileExpr(c.code.bytes.data(), c.code.bytes.size()).step_count != 0,
              c.has_compact_form)
        << "case " << index;
    for (uint8_t type = kExprTypeMin; type <= kExprTypeMax; ++type) {
      for (const Code& before : befores) {
        EXPECT_TRUE(Run(c.code, type, true, before) == Run(c.code, type, false, before))
            << "case " << index << " type " << int{type};
      }
    }
  }
}

TEST_F(ExprCompiledTest, GivesWayWhileADeclarationOrLoadingReadsTheRecords) {
  const Code code = Code().H(1000).L(2).Op('*');
  const CompiledExpr compiled = CompileExpr(code.bytes.data(), code.bytes.size());
  int64_t value = 0;
  ASSERT_TRUE(ExprTryCompiledInt(&compiled, 1, &value));
  EXPECT_EQ(value, 80);

  ExprSetDeclaring(true);
  EXPECT_FALSE(ExprTryCompiledInt(&compiled, 1, &value));
  EXPECT_FALSE(ExprNameCompiledVariable(&compiled, 1));
  ExprSetDeclaring(false);

  RegisterExprOps(0);
  EXPECT_FALSE(ExprTryCompiledInt(&compiled, 1, &value));
  RegisterExprOps(1);
  EXPECT_FALSE(ExprTryCompiledInt(&compiled, 2, &value));  // floating arithmetic
}

TEST_F(ExprCompiledTest, AssignmentTargetIsNamedWithoutReadingIt) {
  struct Case {
    Code code;
    bool named;
  };
  const Case cases[] = {
      {Code().H(1000), true},
      {Code().H(1002), true},
      {Code().H(1003), true},  // a text, without copying it
      {Code().H(1004), false},
      {Code().Elem(1005, {3}), true},
      {Code().V(1007).H(1008).Op(')'), true},
      {Code().Elem(1005, {4}), false},  // outside: the records report it
      {Code().Elem(53, {1}), false},    // a system variable's getter may count its reads
      {Code().H(1000).L(1).Op('+'), false},
      {Code().L(3), false},
  };
  for (const Case& c : cases) {
    ExprSetLastVariable(7, 9);
    const CompiledExpr compiled = CompileExpr(c.code.bytes.data(), c.code.bytes.size());
    ASSERT_EQ(ExprNameCompiledVariable(&compiled, 1), c.named);
    const ExprLastVariable named = ExprGetLastVariable();
    if (c.named) {
      ExprEvalInt(c.code.bytes.data(), c.code.bytes.size());
      const ExprLastVariable& walked = ExprGetLastVariable();
      EXPECT_EQ(named.number, walked.number);
      EXPECT_EQ(named.element, walked.element);
      EXPECT_EQ(named.sigil_kind, walked.sigil_kind);
      EXPECT_EQ(named.whole_variable, walked.whole_variable);
    } else {
      EXPECT_EQ(named.number, 7u);  // untouched
      EXPECT_EQ(named.element, 9);
    }
  }
  // A damaged evaluator type keeps the walk, which reports it, for the kinds named since texts
  // and elements were; number variables were always named whatever the type.
  const Code text = Code().H(1003), element = Code().Elem(1005, {3}), number = Code().H(1000);
  const CompiledExpr text_form = CompileExpr(text.bytes.data(), text.bytes.size());
  const CompiledExpr element_form = CompileExpr(element.bytes.data(), element.bytes.size());
  const CompiledExpr number_form = CompileExpr(number.bytes.data(), number.bytes.size());
  EXPECT_FALSE(ExprNameCompiledVariable(&text_form, 9));
  EXPECT_FALSE(ExprNameCompiledVariable(&element_form, 0));
  EXPECT_TRUE(ExprNameCompiledVariable(&number_form, 9));
}

// An assignment in one step stores and leaves what naming the target, evaluating the value and
// combining it through the assignment table leave; where it gives way, nothing is stored.
TEST_F(ExprCompiledTest, AssignmentInOneStepMatchesNamingEvaluatingAndCombining) {
  struct Case {
    Code target;
    uint8_t target_type;
    Code value;
    uint8_t value_type;
    uint8_t op;
    bool one_step;
  };
  const Case cases[] = {
      {Code().H(1000), 1, Code().H(1000).H(1001).Op('+'), 1, kAssignSet, true},
      {Code().H(1000), 9, Code().L(7), 1, kAssignAdd, true},  // a number target, any type
      {Code().H(1000), 1, Code().L(0), 3, kAssignDivide, true},
      {Code().H(1000), 1, Code().L(-1), 1, kAssignRemainder, true},
      {Code().H(1000), 1, Code().Elem(1005, {2}).Elem(53, {1}).Op('*'), 1, kAssignXor, true},
      {Code().Elem(1005, {1}), 1, Code().Elem(1005, {1}).H(1000).Op('+'), 1, kAssignSet, true},
      {Code().V(1005).H(1008).Op(')'), 3, Code().L(5), 1, kAssignMultiply, true},
      {Code().Elem(1005, {1}), 1, Code().L(1).L(2).L(3).Op('+').Op('*'), 1, kAssignSubtract, true},
      // Giving way: floating arithmetic, a value without a compact form or not an integer, a
      // target of another kind, outside its array, or under a damaged type.
      {Code().H(1000), 1, Code().L(3), 2, kAssignSet, false},
      {Code().H(1000), 1, Code().F(2.5), 1, kAssignSet, false},
      {Code().H(1000), 1, Code().H(1002), 1, kAssignSet, false},
      {Code().H(1002), 1, Code().L(3), 1, kAssignSet, false},
      {Code().H(1003), 1, Code().L(3), 1, kAssignSet, false},
      {Code().Elem(1005, {4}), 1, Code().L(3), 1, kAssignSet, false},
      {Code().Elem(1005, {1}), 0, Code().L(3), 1, kAssignSet, false},
      {Code().Elem(53, {1}), 1, Code().L(3), 1, kAssignSet, false},
      {Code().H(1000).L(1).Op('+'), 1, Code().L(3), 1, kAssignSet, false},
  };
  const Code before = Code().H(1001);
  for (const Case& c : cases) {
    const size_t index = static_cast<size_t>(&c - cases);
    const CompiledExpr forms[2] = {CompileExpr(c.target.bytes.data(), c.target.bytes.size()),
                                   CompileExpr(c.value.bytes.data(), c.value.bytes.size())};
    std::vector<int64_t> stored[2];
    Outcome left[2];
    for (int path = 0; path < 2; ++path) {
      SetUp();
      RegisterAssignOps();
      ExprEvalInt(before.bytes.data(), before.bytes.size());
      if (path == 0) {
        ASSERT_EQ(ExprAssignCompiledInt(&forms[0], c.target_type, &forms[1], c.value_type, c.op),
                  c.one_step)
            << "case " << index;
      } else {
        if (!ExprNameCompiledVariable(&forms[0], c.target_type))
          ExprEvalIntOfType(c.target_type, c.target.bytes.data(), c.target.bytes.size());
        const ExprLastVariable target = ExprGetLastVariable();
        const int64_t value = ExprEvalIntCompiled(&forms[1], c.value_type, c.value.bytes.data(),
                                                  c.value.bytes.size());
        AssignOpTable[c.op](target.number, target.element, value, 0.0);
      }
      const ExprEvalState& s = gExprEval;
      left[path] = Outcome{s.stack[0].i, s.stack[0].d,  s.stack[0].text, s.depth,
                           s.mode,       s.opcode,      s.index_count,   s.indices,
                           s.last,       TakeReportedError()};
      stored[path] = {FindVariable(1000)->ints[0], FindVariable(1005)->ints[0],
                      FindVariable(1005)->ints[1], FindVariable(1005)->ints[2],
                      FindVariable(1005)->ints[3]};
    }
    if (!c.one_step) {
      EXPECT_EQ(stored[0], (std::vector<int64_t>{40, 1, 11, 21, 31})) << "case " << index;
      continue;
    }
    EXPECT_TRUE(left[0] == left[1]) << "case " << index;
    EXPECT_EQ(stored[0], stored[1]) << "case " << index;
  }
}

// Texts joined from literals, text variables and elements, and numbers made text, give through
// their compact form the text and the state the records give, under every evaluator type, cut
// alike where they outgrow a buffer; anything else has no form or gives way to the records.
TEST_F(ExprCompiledTest, TextFormLeavesWhatTheRecordsLeave) {
  ASSERT_EQ(VarSetString(1003, 0, "abc"), 0);
  ASSERT_EQ(VarSetString(1007, 1, "xy"), 0);
  const std::string long_text = std::string(4094, 'a') + "\x82\xa0";
  ASSERT_EQ(VarSetString(1007, 2, long_text.c_str()), 0);
  ASSERT_EQ(VarSetString(1007, 3, "\x82\xa0z"), 0);
  const uint32_t four[] = {4};
  ASSERT_EQ(VarAllocate(FindVariable(62), kVarTypeString, 1, four), 0);
  struct Case {
    Code code;
    bool has_text_form;
  };
  const Case cases[] = {
      {Code().M("ab"), true},
      {Code().M("ab").M("\x82\x22").Op('+'), true},  // a lead byte takes the delimiter
      {Code().H(1003).Elem(1007, {1}).Op('+'), true},
      {Code().V(1007).H(1008).Op(')').H(1003).Op('+'), true},
      {Code().M("n").H(1000).Op('s').Op('+'), true},
      {Code().H(1000).Op('s'), true},
      {Code().Elem(1005, {2}).Op('s').M("x").Op('+').Elem(53, {1}).Op('s').Op('+'), true},
      {Code().Elem(62, {1}).M("!").Op('+'), true},
      {Code().L(-5).Op('s').H(1003).Op('s').Op('+'), true},
      {Code().Elem(1007, {2}).H(1003).Op('+'), true},
      {Code().H(1003).Elem(1007, {2}).Op('+').Elem(1007, {3}).Op('+'), true},
      // Giving way: a number not made text, a double, an index outside, a text where a number
      // was taken; no form: escapes, joins to the right, two conversions, stray parts.
      {Code().H(1000), true},
      {Code().H(1003).H(1000).Op('+'), true},
      {Code().H(1002).Op('s'), true},
      {Code().Elem(1007, {4}).M("!").Op('+'), true},
      {Code().Elem(1006, {1}).Op('s'), true},
      {Code().M("a\\nb"), false},
      {Code().H(1003).H(1003).H(1003).Op('+').Op('+'), false},
      {Code().H(1000).Op('s').Op('s'), false},
      {Code().M("a").M("b"), false},
      {Code().M("a").Op('+'), false},
  };
  const Code befores[] = {Code().Elem(1009, {1, 2}), Code().L(5)};
  for (const Case& c : cases) {
    const size_t index = static_cast<size_t>(&c - cases);
    const CompiledExpr compiled = CompileExpr(c.code.bytes.data(), c.code.bytes.size());
    EXPECT_EQ(compiled.text_count != 0, c.has_text_form) << "case " << index;
    for (uint8_t type = kExprTypeMin; type <= kExprTypeMax; ++type) {
      for (const Code& before : befores) {
        std::string texts[2];
        Outcome left[2];
        uint16_t buffers[2];
        for (int compact = 0; compact < 2; ++compact) {
          ExprEvalInt(before.bytes.data(), before.bytes.size());
          const char* text = nullptr;
          const size_t length =
              compact ? ExprEvalStringViewCompiled(&compiled, type, c.code.bytes.data(),
                                                   c.code.bytes.size(), &text)
                      : ExprEvalStringViewOfType(type, c.code.bytes.data(), c.code.bytes.size(),
                                                 &text);
          texts[compact].assign(text, length);
          const ExprEvalState& s = gExprEval;
          left[compact] = Outcome{s.stack[0].i, s.stack[0].d,  s.stack[0].text, s.depth,
                                  s.mode,       s.opcode,      s.index_count,   s.indices,
                                  s.last,       TakeReportedError()};
          buffers[compact] = s.next_buffer;
        }
        const std::string where = "case " + std::to_string(index) + " type " + std::to_string(type);
        EXPECT_EQ(texts[0], texts[1]) << where;
        EXPECT_TRUE(left[0] == left[1]) << where;
        EXPECT_EQ(buffers[0], buffers[1]) << where;
      }
    }
    // Into a caller's buffer, cut at its size.
    char walked[8], compact[8];
    const int64_t walked_length =
        ExprEvalString(walked, sizeof walked, c.code.bytes.data(), c.code.bytes.size());
    const int64_t compact_length = ExprEvalStringCompiled(&compiled, compact, sizeof compact,
                                                          c.code.bytes.data(), c.code.bytes.size());
    TakeReportedError();
    EXPECT_EQ(std::string(compact, static_cast<size_t>(compact_length)),
              std::string(walked, static_cast<size_t>(walked_length)))
        << "case " << index;
    EXPECT_EQ(gExprEval.output, nullptr);
  }
}

}  // namespace
}  // namespace qv
