#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/error_report.h"
#include "foundation/error_texts.h"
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

// Every error number of the evaluator and the variable layer gets the text "E<number>", so a test
// sees which one was reported.
std::vector<uint8_t> NumberedErrorTexts() {
  const uint32_t numbers[] = {100010, 101100, 101110, 101140, 107010,
                              107020, 108010, 108210, 160010, 900030};
  std::vector<uint8_t> image(16, 0);
  image[8] = static_cast<uint8_t>(std::size(numbers));
  for (uint32_t n : numbers) {
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(n >> (8 * i)));
    const std::string text = "E" + std::to_string(n);
    image.insert(image.end(), text.begin(), text.end());
    image.push_back(0);
  }
  return image;
}

class ExprEvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    gErrorReport.position_source = nullptr;
    ParseErrorTexts(NumberedErrorTexts(), &gErrorTexts);
    ASSERT_EQ(AllocVariableTable(1100), 0);
    RegisterSysVarGetters();
  }
  void TearDown() override { ResetEngineState(); }

  static std::string TakeError() { return TakeReportedError(); }

  static int64_t Int(const Code& c) { return ExprEvalInt(c.bytes.data(), c.bytes.size()); }
  static double Double(const Code& c) { return ExprEvalDouble(c.bytes.data(), c.bytes.size()); }
  static std::string Text(const Code& c, uint8_t mode = kExprModeString) {
    char buffer[kExprStringBytes];
    const int64_t length =
        mode == kExprModeString
            ? ExprEvalString(buffer, sizeof buffer, c.bytes.data(), c.bytes.size())
            : ExprEvalStringFloat(buffer, sizeof buffer, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(buffer));
    // The entry that leaves the text where it lies gives the same text without the copy.
    const char* view = nullptr;
    const size_t view_length =
        ExprEvalStringViewOfType(mode == kExprModeString ? kExprTypeMin : kExprTypeMax,
                                 c.bytes.data(), c.bytes.size(), &view);
    EXPECT_EQ(std::string(view, view_length), buffer);
    EXPECT_EQ(view_length, std::strlen(view));
    return buffer;
  }

  static Variable* Declare(uint32_t number, uint8_t type, std::initializer_list<uint32_t> dims) {
    Variable* v = FindVariable(number);
    EXPECT_EQ(VarAllocate(v, type, static_cast<int>(dims.size()), std::data(dims)), 0);
    return v;
  }
  // An integer array whose every element holds 100 + its flat index.
  static void DeclareCounting(uint32_t number, std::initializer_list<uint32_t> dims) {
    Variable* v = Declare(number, kVarTypeInt, dims);
    for (int64_t i = 0; i < v->element_count; ++i) v->ints[i] = 100 + i;
  }
};

TEST_F(ExprEvalTest, IntegerArithmeticWrapsAndNeverTraps) {
  struct Case {
    Code code;
    int64_t expected;
  };
  const Case cases[] = {
      {Code().L(7).L(0).Op('/'), 0},
      {Code().L(7).L(0).Op('%'), 0},
      {Code().L(-7).L(2).Op('/'), -3},
      {Code().L(-7).L(2).Op('%'), -1},
      {Code().L(7).L(-2).Op('%'), 1},
      {Code().L(kMin).L(-1).Op('/'), kMin},
      {Code().L(kMin).L(-1).Op('%'), 0},
      {Code().L(kMax).L(1).Op('+'), kMin},
      {Code().L(kMin).L(1).Op('-'), kMax},
      {Code().L(int64_t{1} << 62).L(4).Op('*'), 0},
      {Code().L(kMin).Op('R'), kMin},
      {Code().L(5).Op('R'), -5},
      {Code().L(12).L(10).Op('A'), 8},
      {Code().L(12).L(3).Op('O'), 15},
      {Code().L(12).L(10).Op('^'), 6},
      {Code().L(2).L(3).Op('&'), 1},
      {Code().L(2).L(0).Op('&'), 0},
      {Code().L(0).L(0).Op('|'), 0},
      {Code().L(0).L(-4).Op('|'), 1},
      {Code().L(-1).L(1).Op('<'), 1},
      {Code().L(1).L(-1).Op('>'), 1},
      {Code().L(3).L(3).Op('S'), 1},
      {Code().L(2).L(3).Op('Z'), 0},
      {Code().L(3).L(3).Op('='), 1},
      {Code().L(3).L(4).Op('!'), 1},
      {Code().F(2.9), 2},
      {Code().F(-2.9), -2},
      {Code().B(-1).W(-300).Op('+').I(-70000).Op('+'), -70301},
      {Code().L(1).Op(',').L(2), 1},  // the result is entry 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Int(c.code), c.expected) << ::testing::PrintToString(c.code.bytes);
  }
  EXPECT_EQ(TakeError(), "");
}

TEST_F(ExprEvalTest, FloatingArithmetic) {
  struct Case {
    Code code;
    double expected;
  };
  const Case cases[] = {
      {Code().F(7.0).F(0.0).Op('/'), 0.0},
      {Code().F(7.0).F(-0.0).Op('/'), 0.0},
      {Code().L(7).L(2).Op('/'), 3.5},  // integer literals become doubles
      {Code().F(1.5).F(2.25).Op('+'), 3.75},
      {Code().F(1.5).F(2.25).Op('-'), -0.75},
      {Code().F(1.5).F(-2.0).Op('*'), -3.0},
      {Code().F(1.5).Op('R'), -1.5},
      {Code().F(0.5).F(2.0).Op('&'), 1.0},
      {Code().F(0.5).F(0.0).Op('&'), 0.0},
      {Code().F(0.0).F(0.0).Op('|'), 0.0},
      {Code().F(0.0).F(0.1).Op('|'), 1.0},
      {Code().F(0.5).F(0.25).Op('>'), 1.0},
      {Code().F(0.5).F(0.5).Op('S'), 1.0},
      {Code().F(0.5).F(0.25).Op('='), 0.0},
      // No floating form: truncated to integers, combined, kept as a double.
      {Code().F(7.5).F(2.0).Op('%'), 1.0},
      {Code().F(7.5).F(0.0).Op('%'), 0.0},
      {Code().F(6.9).F(3.2).Op('A'), 2.0},
      {Code().F(4.9).F(1.2).Op('O'), 5.0},
      {Code().F(6.9).F(3.2).Op('^'), 5.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Double(c.code), c.expected) << ::testing::PrintToString(c.code.bytes);
  }
  const Code third = Code().F(-2.9);
  EXPECT_EQ(ExprEvalFloatToInt(third.bytes.data(), third.bytes.size()), -2);
  const Code huge = Code().F(1e300);
  EXPECT_EQ(ExprEvalFloatToInt(huge.bytes.data(), huge.bytes.size()), kMin);
  const Code nan = Code().F(std::nan(""));
  EXPECT_EQ(ExprEvalFloatToInt(nan.bytes.data(), nan.bytes.size()), kMin);
  const Code half = Code().L(7).L(2).Op('/');
  EXPECT_EQ(ExprEvalIntAsDouble(half.bytes.data(), half.bytes.size()), 3.0);
  EXPECT_EQ(TakeError(), "");
}

TEST_F(ExprEvalTest, EvaluatorTableChoosesArithmeticAndResultByType) {
  const Code num = Code().L(7).L(2).Op('/');
  const Code text = Code().L(7).L(2).Op('/').Op('s');
  const auto* p = num.bytes.data();
  const size_t n = num.bytes.size();
  char buffer[kExprStringBytes];
  const int64_t ints[] = {3, 3, 3, 3};
  const double doubles[] = {3.0, 3.5, 3.0, 3.5};
  const char* texts[] = {"3", "3", "3", "3.500000"};
  for (uint8_t t = 1; t <= 4; ++t) {
    EXPECT_EQ(ExprEvalIntOfType(t, p, n), ints[t - 1]) << int(t);
    EXPECT_EQ(ExprEvalDoubleOfType(t, p, n), doubles[t - 1]) << int(t);
    EXPECT_EQ(ExprEvalFloatOfType(t, p, n), 3.5) << int(t);
    EXPECT_EQ(ExprEvalStringOfType(t, buffer, sizeof buffer, text.bytes.data(), text.bytes.size()),
              static_cast<int64_t>(std::strlen(texts[t - 1])));
    EXPECT_STREQ(buffer, texts[t - 1]) << int(t);
  }
  EXPECT_EQ(TakeError(), "");
  for (uint8_t bad : {0, 5, 255}) {
    EXPECT_EQ(ExprEvalIntOfType(bad, p, n), 0);
    EXPECT_EQ(TakeError(), "E900030");
    std::strcpy(buffer, "stale");
    EXPECT_EQ(ExprEvalStringOfType(bad, buffer, sizeof buffer, p, n), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(TakeError(), "E900030");
  }
}

TEST_F(ExprEvalTest, TextsConcatenateAndCompareExactly) {
  EXPECT_EQ(Text(Code().M("abc").M("def").Op('+')), "abcdef");
  EXPECT_EQ(Int(Code().M("abc").M("abc").Op('=')), 1);
  EXPECT_EQ(Int(Code().M("abc").M("ABC").Op('=')), 0);
  EXPECT_EQ(Int(Code().M("abc").M("abd").Op('!')), 1);
  EXPECT_EQ(Int(Code().M("").M("").Op('=')), 1);
  // A comparison of texts in floating arithmetic reads the same from either slot.
  EXPECT_EQ(Double(Code().M("x").M("x").Op('=')), 1.0);
  // The result of a comparison is a number again.
  EXPECT_EQ(Text(Code().M("a").M("a").Op('=').Op('s')), "1");
  EXPECT_EQ(TakeError(), "");

  const Code mixed[] = {Code().M("abc").L(1).Op('+'), Code().L(1).M("abc").Op('+'),
                        Code().M("abc").L(0).Op('='), Code().L(0).M("").Op('!')};
  for (const Code& c : mixed) {
    EXPECT_EQ(Text(c), "");
    EXPECT_EQ(TakeError(), "E160010");
  }
}

TEST_F(ExprEvalTest, StringLiteralEscapesAndDoubleByteCharacters) {
  struct Case {
    std::string payload;  // as stored between the delimiters
    uint8_t delimiter;
    std::string expected;
  };
  const Case cases[] = {
      {"a\\qb", '"', "aqb"},     {"a\\\\b", '"', "a\\b"}, {"1\\n2\\t3", '"', "1\n2\t3"},
      {"ソ表", '"', "ソ表"},      // second bytes 0x5C are not escapes
      {"\\ソx", '"', "ソx"},      // an escaped double-byte character is taken whole
      {"ポ", '|', "ポ"},          // a second byte equal to the delimiter does not end it
      {"ab\\\"cd\"", '"', "ab"},  // an escaped delimiter still ends the literal
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(Code().M(c.payload, c.delimiter)), c.expected) << c.payload;
  }
  // A NUL ends a literal's text, for joining and comparing too.
  const std::string with_nul("ab\0cd", 5);
  EXPECT_EQ(Text(Code().M(with_nul).M("x").Op('+')), "abx");
  EXPECT_EQ(Int(Code().M(with_nul).M("ab").Op('=')), 1);
  EXPECT_EQ(TakeError(), "");
}

TEST_F(ExprEvalTest, TextsAreCutAtTheBufferSizeOnACharacterBoundary) {
  const std::string long_text(5000, 'x');
  EXPECT_EQ(Text(Code().M(long_text)).size(), kExprStringMaxBytes);
  const std::string almost(kExprStringMaxBytes - 1, 'a');
  EXPECT_EQ(Text(Code().M(almost).M("表").Op('+')), almost);  // the whole character or nothing
  EXPECT_EQ(Text(Code().M(almost).M("bc").Op('+')), almost + "b");
  // A text that just fits is copied whole, a lone lead byte at its end too; one byte more and the
  // character that would straddle the end is left out.
  Declare(1050, kVarTypeString, {});
  ASSERT_EQ(VarSetString(1050, 0, "b\x95"), 0);
  const std::string fits(kExprStringMaxBytes - 2, 'a');
  EXPECT_EQ(Text(Code().M(fits).H(1050).Op('+')), fits + "b\x95");
  const std::string one_over(kExprStringMaxBytes - 1, 'a');
  EXPECT_EQ(Text(Code().M(one_over).H(1050).Op('+')), one_over + "b");

  // A caller's buffer smaller than the text.
  const Code code = Code().M("ab表");
  char small[4];
  EXPECT_EQ(ExprEvalString(small, sizeof small, code.bytes.data(), code.bytes.size()), 2);
  EXPECT_STREQ(small, "ab");
  // A number left in entry 0 gives the empty text, not the buffer's old contents.
  char buffer[16] = "stale";
  const Code number = Code().L(5);
  EXPECT_EQ(ExprEvalString(buffer, sizeof buffer, number.bytes.data(), number.bytes.size()), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(TakeError(), "");
}

TEST_F(ExprEvalTest, NumbersBecomeTextsAndBack) {
  struct ToText {
    Code code;
    uint8_t mode;
    const char* expected;
  };
  const ToText to_text[] = {
      {Code().F(1.5).Op('s'), kExprModeStringFloat, "1.500000"},
      {Code().F(0.1).F(0.2).Op('+').Op('s'), kExprModeStringFloat, "0.300000"},
      {Code().F(7.5e-7).Op('s'), kExprModeStringFloat, "0.000001"},
      {Code().F(-2.4e-7).Op('s'), kExprModeStringFloat, "-0.000000"},
      {Code().F(1e20).Op('s'), kExprModeStringFloat, "100000000000000000000.000000"},
      {Code().F(-0.0).Op('s'), kExprModeStringFloat, "-0.000000"},
      {Code().L(kMin).Op('s'), kExprModeString, "-9223372036854775808"},
      {Code().F(1.5).Op('s'), kExprModeString, "1"},
      {Code().M("abc").Op('s'), kExprModeString, "abc"},  // already a text
  };
  for (const ToText& c : to_text) EXPECT_EQ(Text(c.code, c.mode), c.expected);

  struct ToNumber {
    const char* text;
    int64_t as_int;
    double as_double;
  };
  const ToNumber to_number[] = {
      {"0x1F", 31, 31.0},
      {"0xff", 255, 255.0},
      {"0xFFFFFFFFFFFFFFFF", -1, -1.0},
      {"0x10z", 16, 16.0},  // the first other character ends the digits
      {"12.5", 12, 12.5},
      {"-12.5", -12, -12.5},
      {".5", 0, 0.5},
      {"-3", -3, -3.0},
      {"", 0, 0.0},
      {"1-2", 1, 1.0},
      {"18446744073709551617", 1, 1.0},  // integers wrap, also in floating arithmetic
  };
  for (const ToNumber& c : to_number) {
    EXPECT_EQ(Int(Code().M(c.text).Op('i')), c.as_int) << c.text;
    EXPECT_EQ(Double(Code().M(c.text).Op('i')), c.as_double) << c.text;
    EXPECT_EQ(Text(Code().M(c.text).Op('i').Op('s')), std::to_string(c.as_int)) << c.text;
  }
  EXPECT_EQ(TakeError(), "");

  for (const char* bad : {"12a", "1 2", "１", "+1"}) {
    EXPECT_EQ(Int(Code().M(bad).Op('i')), 0) << bad;
    EXPECT_EQ(TakeError(), "E108210") << bad;
  }
  // A bad hexadecimal text fails the evaluation without a message of its own.
  for (const char* bad : {"0x", "0xg", "0x12345678123456789"}) {
    EXPECT_EQ(Text(Code().M(bad).Op('i').Op('s')), "") << bad;
    EXPECT_EQ(Int(Code().M(bad).Op('i').L(5).Op('+')), 0) << bad;
    EXPECT_EQ(TakeError(), "") << bad;
  }
}

TEST_F(ExprEvalTest, VariablesReadByTypeAndArithmetic) {
  Declare(1000, kVarTypeInt, {})->ints[0] = 42;
  Declare(1001, kVarTypeFloat, {})->doubles[0] = 2.5;
  Declare(1002, kVarTypeString, {});
  ASSERT_EQ(VarSetString(1002, 0, "hello"), 0);
  EXPECT_EQ(Int(Code().H(1000)), 42);
  EXPECT_EQ(Double(Code().H(1000)), 42.0);
  EXPECT_EQ(Int(Code().H(1001)), 2);
  EXPECT_EQ(Double(Code().H(1001).F(0.25).Op('+')), 2.75);
  EXPECT_EQ(Text(Code().H(1002).M(" world").Op('+')), "hello world");
  EXPECT_EQ(Int(Code().H(1099)), 0);  // declared by nobody
  EXPECT_EQ(TakeError(), "");

  for (const Code& c : {Code().H(1101), Code().V(5000).L(0).Op(')'), Code().Whole(1101)}) {
    EXPECT_EQ(Int(c), 0);
    EXPECT_EQ(TakeError(), "E108010");
  }
}

TEST_F(ExprEvalTest, SubscriptsAddressRowMajorAndCheckEveryIndex) {
  DeclareCounting(1003, {3, 4});
  DeclareCounting(1004, {5});
  DeclareCounting(1005, {2, 2, 2, 2, 2, 2, 2, 2});
  struct Case {
    Code code;
    int64_t element;
  };
  const Case cases[] = {
      {Code().Elem(1003, {1, 2}), 6},
      {Code().Elem(1003, {2, 3}), 11},
      {Code().Elem(1003, {1}), 4},  // a left-out index counts as 0
      {Code().Elem(1004, {4}), 4},
      {Code().Elem(1005, {1, 0, 1, 0, 1, 0, 1, 1}), 0xAB},
      {Code().V(1004).L(1).L(2).Op('+').Op(')'), 3},                   // an index expression
      {Code().V(1004).V(1004).L(1).Op(')').L(99).Op('-').Op(')'), 2},  // nested: A[A[1] - 99]
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Int(c.code), 100 + c.element);
    EXPECT_EQ(ExprGetLastVariable().element, c.element);
  }
  // Inside a subscript arithmetic is on integers even in floating mode: 3 / 2 is 1.
  EXPECT_EQ(Double(Code().V(1004).L(3).L(2).Op('/').Op(')')), 101.0);
  EXPECT_EQ(Double(Code().V(1004).F(3.9).Op(')').L(2).Op('/')), 51.5);
  EXPECT_EQ(TakeError(), "");

  const Code out_of_range[] = {
      Code().Elem(1003, {3, 0}), Code().Elem(1003, {0, 4}), Code().Elem(1003, {-1, 0}),
      Code().Elem(1004, {(int64_t{1} << 32) + 1}),  // the whole index counts, not its low half
  };
  for (const Code& c : out_of_range) {
    Int(c);
    EXPECT_EQ(TakeError(), "E107010");
  }
  Int(Code().V(1004).M("1").Op(')'));
  EXPECT_EQ(TakeError(), "E160010");
}

TEST_F(ExprEvalTest, LastVariableAndReferences) {
  DeclareCounting(1003, {3, 4});
  Int(Code().Elem(1003, {1, 2}, kExprSigilHash));
  ExprLastVariable last = ExprGetLastVariable();
  EXPECT_EQ(last.number, 1003u);
  EXPECT_EQ(last.element, 6);
  EXPECT_EQ(last.sigil_kind, 2);
  EXPECT_EQ(last.whole_variable, 0);
  // A sigil passes the element by reference.
  EXPECT_EQ(Int(Code().Elem(1003, {1, 2}, kExprSigilBacktick)), MakeReferenceCode(1003, 6));
  EXPECT_EQ(Double(Code().H(1003, kExprSigilBacktick)),
            static_cast<double>(MakeReferenceCode(1003, 0)));
  EXPECT_EQ(ExprGetLastVariable().sigil_kind, 1);

  // An expression without variables leaves the last variable, but not its sigil and flag.
  Int(Code().Whole(1003, kExprSigilBacktick));
  EXPECT_EQ(ExprGetLastVariable().whole_variable, 1);
  Int(Code().L(1));
  last = ExprGetLastVariable();
  EXPECT_EQ(last.number, 1003u);
  EXPECT_EQ(last.sigil_kind, 0);
  EXPECT_EQ(last.whole_variable, 0);

  // System variables read through their getters; a sigil on one reads 0.
  Declare(49, kVarTypeInt, {});
  Declare(10, kVarTypeFloat, {});
  Declare(127, kVarTypeString, {256});
  EXPECT_EQ(Int(Code().H(49)), 999);
  EXPECT_EQ(Int(Code().H(49, kExprSigilHash)), 0);
  EXPECT_EQ(Double(Code().H(10)), 3.141592653589793);
  EXPECT_EQ(Int(Code().H(10)), 3);
  EXPECT_EQ(Text(Code().Elem(127, {65}).Elem(127, {66}).Op('+')), "AB");
  EXPECT_EQ(TakeError(), "");
}

TEST_F(ExprEvalTest, DereferencingVariablesFollowReferenceCodes) {
  DeclareCounting(1003, {3, 4});
  DeclareCounting(1004, {5});
  Declare(1001, kVarTypeFloat, {})->doubles[0] = -7.5;
  Declare(1002, kVarTypeString, {2});
  VarSetString(1002, 1, "two");
  Declare(kSysVarDerefInt, kVarTypeInt, {});
  Declare(kSysVarDerefFloat, kVarTypeFloat, {});
  Declare(kSysVarDerefString, kVarTypeString, {});
  Declare(kSysVarDerefType, kVarTypeInt, {});
  const int64_t a = MakeReferenceCode(1003, 0);
  const int64_t b = MakeReferenceCode(1004, 0);

  struct Case {
    Code code;
    int64_t value;
    uint32_t last_number;
    int64_t last_element;
  };
  const Case cases[] = {
      {Code().Elem(50, {MakeReferenceCode(1003, 6)}), 106, 1003, 6},
      {Code().Elem(50, {a, 1, 2}), 106, 1003, 6},  // indices into the referenced array
      {Code().Elem(50, {b, 3}), 103, 1004, 3},     // one-dimensional: checked index
      {Code().Elem(50, {a, 1}), 101, 1003, 1},     // not one-dimensional: an offset
      {Code().Elem(50, {a, MakeReferenceCode(1, 2)}), 102, 1004, 2},   // ... of whole variables
      {Code().Elem(50, {MakeReferenceCode(1004, 9), 7}), 0, 1004, 7},  // code past the size
      {Code().Elem(50, {MakeReferenceCode(1001, 0)}), -7, 1001, 0},
      {Code().Elem(70, {MakeReferenceCode(1002, 0)}), 3, 70, MakeReferenceCode(1002, 0)},
      {Code().Elem(70, {MakeReferenceCode(10, 0)}), 0, 70, MakeReferenceCode(10, 0)},
      {Code().Elem(50, {MakeReferenceCode(49, 0)}), 0, 50, MakeReferenceCode(49, 0)},
      {Code().Elem(50, {MakeReferenceCode(60000, 0)}), 0, 50, MakeReferenceCode(60000, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Int(c.code), c.value) << ::testing::PrintToString(c.code.bytes);
    EXPECT_EQ(ExprGetLastVariable().number, c.last_number);
    EXPECT_EQ(ExprGetLastVariable().element, c.last_element);
  }
  EXPECT_EQ(Double(Code().Elem(51, {MakeReferenceCode(1003, 11)})), 111.0);
  EXPECT_EQ(Text(Code().Elem(52, {MakeReferenceCode(1002, 1)})), "two");
  EXPECT_EQ(Text(Code().Elem(52, {MakeReferenceCode(1003, 1)})), "");
  EXPECT_EQ(TakeError(), "");

  struct Bad {
    Code code;
    const char* error;
  };
  const Bad bad[] = {
      {Code().Elem(50, {a, 1, 2, 0}), "E107020"},
      {Code().Elem(50, {b, 5}), "E107010"},
      {Code().Elem(50, {a, 3, 0}), "E107010"},
      {Code().Elem(50, {MakeReferenceCode(60000, 0), 1, 1}), "E108010"},
      {Code().Elem(50, {a, 0, 0, 0, 0, 0, 0, 0, 0}), "E107020"},  // nine indices
  };
  for (const Bad& c : bad) {
    Int(c.code);
    EXPECT_EQ(TakeError(), c.error) << ::testing::PrintToString(c.code.bytes);
  }
}

TEST_F(ExprEvalTest, DeclaringLeavesTheSizesForTheCommand) {
  ExprSetDeclaring(true);
  // Names of variables not yet in the table are no error while declaring.
  Int(Code().H(1101));
  EXPECT_EQ(gExprEval.depth, 0);
  EXPECT_EQ(ExprGetLastVariable().number, 1101u);
  Int(Code().V(1050).L(10).L(20).Op(')'));
  EXPECT_EQ(gExprEval.index_count, 2);
  EXPECT_EQ(gExprEval.indices[0], 10);
  EXPECT_EQ(gExprEval.indices[1], 20);
  EXPECT_EQ(gExprEval.depth, 3);
  EXPECT_EQ(ExprGetLastVariable().number, 1050u);
  EXPECT_EQ(TakeError(), "");
  // A subscript inside the sizes still reads its variable.
  DeclareCounting(1004, {5});
  Int(Code().V(1050).Elem(1004, {2}).Op(')'));
  EXPECT_EQ(gExprEval.indices[0], 102);
  ExprSetDeclaring(false);
  Int(Code().H(1101));
  EXPECT_EQ(TakeError(), "E108010");
}

TEST_F(ExprEvalTest, SwitchedOffVariablesFailQuietly) {
  RegisterExprOps(0);
  for (const Code& c : {Code().M("label").H(1000).Op('+'), Code().V(1000), Code().Whole(1000)}) {
    gExprEval.variable_met = 0;
    EXPECT_EQ(Text(c), "");
    EXPECT_EQ(gExprEval.variable_met, 1);
  }
  gExprEval.variable_met = 0;
  EXPECT_EQ(Text(Code().M("label")), "label");
  EXPECT_EQ(gExprEval.variable_met, 0);
  EXPECT_EQ(TakeError(), "");
}

TEST_F(ExprEvalTest, DamagedByteCodeIsReportedAndStaysInBounds) {
  DeclareCounting(1004, {5});
  Code deep_stack, deep_levels, many_texts, many_indices;
  for (int i = 0; i <= kExprStackEntries; ++i) deep_stack.B(1);
  for (int i = 0; i <= kExprSubscriptLevels; ++i) deep_levels.V(1004);
  for (int i = 0; i < kExprTextBuffers; ++i) many_texts.M("t");
  many_indices.V(1004);
  for (int i = 0; i <= kExprMaxIndices; ++i) many_indices.L(0);
  many_indices.Op(')');
  const Code cases[] = {
      Code().Raw({'B'}),  // a record header cut short
      Code().Raw({'B', 1}),
      Code().Raw({'L', 8, 0, 1, 2}),        // payload past the expression
      Code().Raw({'L', 4, 0, 1, 2, 3, 4}),  // payload too short for the opcode
      Code().Raw({'H', 2, 0, 0, 0xE8}),
      Code().Raw({'M', 1, 0, '"'}),             // no text and no closing delimiter
      Code().Raw({'M', 3, 0, '"', 'a', 'b'}),   // no closing delimiter
      Code().Raw({'M', 3, 0, '"', 'a', '\\'}),  // a backslash in the last byte
      Code().Raw({'M', 3, 0, '"', 'a', 0x82}),  // a lead byte in the last byte
      Code().Op('+'),
      Code().L(1).Op('-'),
      Code().Op('R'),
      Code().Op('s'),
      Code().Op(')'),
      Code().L(1).V(1004).Op('+').Op(')'),  // the placeholder consumed
      Code().Op('x'),
      Code().Op('\0'),
      deep_stack,
      deep_levels,
      many_texts,
      many_indices,
  };
  for (const Code& c : cases) {
    Int(c);
    EXPECT_EQ(TakeError(), "E900030") << ::testing::PrintToString(c.bytes).substr(0, 60);
  }
  // After a failure the remaining records do not run; the caller gets entry 0.
  EXPECT_EQ(Int(Code().L(5).Op('x').L(6).Op('+')), 5);
  EXPECT_EQ(TakeError(), "E900030");
  // An expression that pushes nothing reads 0, not a value the previous one left.
  EXPECT_EQ(Int(Code()), 0);
  EXPECT_EQ(Double(Code()), 0.0);
  // Texts stop one short of the pool: 1023 in one evaluation are fine.
  many_texts.bytes.resize(many_texts.bytes.size() - 6);
  EXPECT_EQ(Text(many_texts), "t");
  EXPECT_EQ(TakeError(), "");
}

}  // namespace
}  // namespace qv
