#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/error_report.h"
#include "foundation/error_texts.h"
#include "foundation/memory.h"
#include "script/expr_eval.h"
#include "script/expr_format.h"
#include "script/script_loader.h"
#include "script/system_vars.h"
#include "script/variables.h"
#include "tests/unit/error_capture.h"

namespace qv {
namespace {

class VariablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    gErrorReport.position_source = nullptr;
    // Texts "E<number>" for the variable layer's errors, so a test sees which one was reported.
    std::vector<uint8_t> image(16, 0);
    const uint32_t numbers[] = {101100, 101110, 101140};
    image[8] = static_cast<uint8_t>(std::size(numbers));
    for (uint32_t n : numbers) {
      for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(n >> (8 * i)));
      const std::string text = "E" + std::to_string(n) + "(%d)";
      image.insert(image.end(), text.begin(), text.end());
      image.push_back(0);
    }
    ParseErrorTexts(image, &gErrorTexts);
    ASSERT_EQ(AllocVariableTable(1010), 0);
    RegisterSysVarGetters();
  }
  void TearDown() override { ResetEngineState(); }
  static std::string TakeError() { return TakeReportedError(); }
  static Variable* Var(uint32_t n) { return FindVariable(n); }
};

TEST_F(VariablesTest, DeclaredSizesAreCheckedWithoutWrapping) {
  struct Case {
    std::vector<uint32_t> dims;
    int64_t count;  // -1: refused
    const char* error;
  };
  const Case cases[] = {
      {{}, 1, ""},
      {{2000, 2000}, 4000000, ""},
      {{2000, 2001}, -1, "E101100(4000000)"},
      {{0}, -1, "E101110(%d)"},
      {{5000000, 0}, -1, "E101110(%d)"},
      {{0xFFFFFFFF, 0xFFFFFFFF}, -1, "E101110(%d)"},  // two negative sizes are not a size of 1
      {std::vector<uint32_t>(8, 0x7FFFFFFF), -1, "E101100(4000000)"},
      {std::vector<uint32_t>(9, 1), -1, "E101100(4000000)"},
  };
  for (const Case& c : cases) {
    int64_t count = -1;
    const int result = VarCheckElementCount(static_cast<int>(c.dims.size()), c.dims.data(), &count);
    EXPECT_EQ(result < 0 ? -1 : count, c.count) << ::testing::PrintToString(c.dims);
    EXPECT_EQ(TakeError(), c.error) << ::testing::PrintToString(c.dims);
  }
}

TEST_F(VariablesTest, AFailedAllocationKeepsTheOldStorage) {
  Variable* v = Var(1000);
  const uint32_t three[] = {3};
  ASSERT_EQ(VarAllocate(v, kVarTypeString, 1, three), 0);
  ASSERT_EQ(VarSetString(1000, 2, "kept"), 0);

  const uint32_t too_big[] = {2000, 2001};
  EXPECT_EQ(VarAllocate(v, kVarTypeInt, 2, too_big), -1);
  EXPECT_EQ(TakeError(), "E101100(4000000)");
  // Out of memory part way through the element texts: what was allocated is freed (the leak
  // checker would see it), and the variable is as it was.
  const uint32_t four[] = {4};
  FailAllocationAfter(4);
  EXPECT_EQ(VarAllocate(v, kVarTypeString, 1, four), -1);
  FailAllocationAfter(0);
  EXPECT_EQ(TakeError(), "メモリ不足です。");
  // The dimensions a caller stored before a failing initialisation do not move the storage.
  v->dimensions[0] = 100;
  FailAllocationAfter(1);
  EXPECT_EQ(VarInitInt(v, 7), -1);
  FailAllocationAfter(0);
  EXPECT_EQ(TakeError(), "メモリ不足です。");

  EXPECT_EQ(v->type, kVarTypeString);
  EXPECT_EQ(v->element_count, 3);
  EXPECT_STREQ(VarGetStringElement(1000, 2), "kept");
  int64_t element = 0;
  const int64_t index = 50;
  EXPECT_EQ(VarElementIndex(1000, v, &index, 1, &element),
            -1);  // inside the stale size, past the storage
}

TEST_F(VariablesTest, InitialisersFillEveryElement) {
  Variable* v = Var(1001);
  v->dimension_count = 2;
  v->dimensions[0] = 2;
  v->dimensions[1] = 3;
  ASSERT_EQ(VarInitFloat(v, 1.25), 0);
  EXPECT_EQ(v->element_count, 6);
  EXPECT_EQ(VarGetFloatElement(1001, 5), 1.25);
  ASSERT_EQ(VarInitString(v, "ab\0c", 4), 0);  // the length counts, not the NUL
  EXPECT_EQ(std::memcmp(v->strings[5], "ab\0c", 5), 0);
  EXPECT_EQ(v->doubles, nullptr);  // the old type's storage is gone
  ASSERT_EQ(VarInitInt(v, -3), 0);
  EXPECT_EQ(VarGetIntElement(1001, 0), -3);
  EXPECT_EQ(v->strings, nullptr);
}

TEST_F(VariablesTest, SettersConvertNumbersAndRefuseTheOtherKind) {
  const uint32_t two[] = {2};
  ASSERT_EQ(VarAllocate(Var(1000), kVarTypeInt, 1, two), 0);
  ASSERT_EQ(VarAllocate(Var(1001), kVarTypeFloat, 1, two), 0);
  ASSERT_EQ(VarAllocate(Var(1002), kVarTypeString, 1, two), 0);

  EXPECT_EQ(VarSetFloatElement(1000, 0, 2.9), 0);
  EXPECT_EQ(VarSetFloatElement(1000, 1, -2.9), 0);
  EXPECT_EQ(VarGetIntElement(1000, 0), 2);
  EXPECT_EQ(VarGetIntElement(1000, 1), -2);
  EXPECT_EQ(VarSetIntElement(1001, 1, 7), 0);
  EXPECT_EQ(VarGetFloatElement(1001, 1), 7.0);
  EXPECT_EQ(TakeError(), "");

  // Indices outside the variable: silent, nothing changes.
  EXPECT_EQ(VarSetIntElement(1000, 2, 1), -1);
  EXPECT_EQ(VarSetIntElement(1000, -1, 1), -1);
  EXPECT_EQ(VarSetString(1002, 2, "x"), -1);
  EXPECT_EQ(VarSetIntElement(1010, 0, 1), -1);  // undeclared
  EXPECT_EQ(VarSetIntElement(5000, 0, 1), -1);  // outside the table
  EXPECT_EQ(VarGetIntElement(1000, 2), 0);
  EXPECT_EQ(VarGetFloatElement(1001, -1), 0.0);
  EXPECT_STREQ(VarGetStringElement(1002, 9), "");
  EXPECT_EQ(TakeError(), "");

  // A text into a number or a number into a text.
  EXPECT_EQ(VarSetIntElement(1002, 0, 1), -1);
  EXPECT_EQ(TakeError(), "E101140(%d)");
  EXPECT_EQ(VarSetFloatElement(1002, 0, 1.0), -1);
  EXPECT_EQ(TakeError(), "E101140(%d)");
  EXPECT_EQ(VarSetString(1000, 0, "1"), -1);
  EXPECT_EQ(TakeError(), "E101140(%d)");
  // Reading with another type's getter reads 0.
  EXPECT_EQ(VarGetIntElement(1001, 1), 0);
  EXPECT_STREQ(VarGetStringElement(1000, 0), "");
}

TEST_F(VariablesTest, TextElementsGrowToFit) {
  const uint32_t one[] = {1};
  Variable* v = Var(1002);
  ASSERT_EQ(VarAllocate(v, kVarTypeString, 1, one), 0);
  ASSERT_EQ(VarSetString(1002, 0, "abc"), 0);
  EXPECT_EQ(v->string_capacities[0], 4u);
  ASSERT_EQ(VarSetString(1002, 0, "0123456789"), 0);
  EXPECT_EQ(v->string_capacities[0], 11u);
  ASSERT_EQ(VarSetString(1002, 0, "xy"), 0);
  EXPECT_EQ(v->string_capacities[0], 11u);
  EXPECT_STREQ(VarGetStringElement(1002, 0), "xy");
  // A piece of the element's own text written back into it.
  ASSERT_EQ(VarSetString(1002, 0, "abcdef"), 0);
  ASSERT_EQ(VarSetStringBytes(1002, 0, v->strings[0] + 2, 3), 0);
  EXPECT_STREQ(VarGetStringElement(1002, 0), "cde");
}

TEST_F(VariablesTest, AppendsGrowInPlaceAndCutTheJoinedTextOnACharacter) {
  const uint32_t two[] = {2};
  Variable* v = Var(1002);
  ASSERT_EQ(VarAllocate(v, kVarTypeString, 1, two), 0);
  // Room grows by half again at least, so that a text built piece by piece is seldom moved.
  ASSERT_EQ(VarSetString(1002, 0, "0123456789"), 0);
  ASSERT_EQ(VarAppendStringBytes(1002, 0, "ab", 2, 4095), 0);
  EXPECT_STREQ(VarGetStringElement(1002, 0), "0123456789ab");
  EXPECT_EQ(v->string_capacities[0], 16u);
  ASSERT_EQ(VarAppendStringBytes(1002, 0, "cde", 3, 4095), 0);
  EXPECT_EQ(v->string_capacities[0], 16u);
  // The element's own text appended to itself.
  ASSERT_EQ(VarAppendStringBytes(1002, 0, v->strings[0], 15, 4095), 0);
  EXPECT_STREQ(VarGetStringElement(1002, 0), "0123456789abcde0123456789abcde");

  // Past the limit the joined text is cut at a character boundary counted from its start: a lone
  // lead byte at the end of the old text pairs with the first appended byte.
  struct Case {
    std::string old_text, tail, expected;
  };
  const Case cases[] = {
      {"abc", "de", "abcd"},              // cut inside the tail
      {"abc\x95", "\x5cx", "abc"},        // the pair would straddle the limit
      {"a\x95", "\x5cxy", "a\x95\x5cx"},  // the pair fits, then one more
      {"abcdef", "g", "abcd"},            // an old text already longer than the limit
  };
  for (const Case& c : cases) {
    ASSERT_EQ(VarSetString(1002, 1, c.old_text.c_str()), 0);
    ASSERT_EQ(VarAppendStringBytes(1002, 1, c.tail.data(), c.tail.size(), 4), 0);
    EXPECT_EQ(std::string(VarGetStringElement(1002, 1)), c.expected) << c.old_text << c.tail;
  }
  EXPECT_EQ(TakeError(), "");

  // An index outside the variable changes nothing, silently; a number variable is fatal.
  EXPECT_EQ(VarAppendStringBytes(1002, 2, "x", 1, 4095), -1);
  EXPECT_EQ(TakeError(), "");
  ASSERT_EQ(VarAllocate(Var(1000), kVarTypeInt, 0, nullptr), 0);
  EXPECT_EQ(VarAppendStringBytes(1000, 0, "x", 1, 4095), -1);
  EXPECT_EQ(TakeError(), "E101140(%d)");
}

TEST_F(VariablesTest, DoublesBecomeIntegersByTruncation) {
  struct Case {
    double value;
    int64_t expected;
  };
  const Case cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {9.2e18, 9200000000000000000},
      {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
      {9223372036854775808.0, std::numeric_limits<int64_t>::min()},
      {-1e19, std::numeric_limits<int64_t>::min()},
      {std::nan(""), std::numeric_limits<int64_t>::min()},
      {INFINITY, std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(TruncateToInt64(c.value), c.expected) << c.value;
}

TEST_F(VariablesTest, SystemVariablesReadThroughTheirGetters) {
  const uint32_t none[] = {0};
  ASSERT_EQ(VarAllocate(Var(49), kVarTypeInt, 0, none), 0);
  ASSERT_EQ(VarAllocate(Var(10), kVarTypeFloat, 0, none), 0);
  EXPECT_EQ(VarGetIntElement(49, 0), 999);
  EXPECT_EQ(VarGetFloatElement(10, 0), 3.141592653589793);
  EXPECT_EQ(VarGetIntElement(49, 1), 0);  // the record's size bounds the index

  EXPECT_EQ(SysVarGetInt(108, 0), 481);
  EXPECT_EQ(SysVarGetInt(10, 0), 0);  // a getter of another kind reads the default
  EXPECT_EQ(SysVarGetFloat(49, 0), 0.0);
  EXPECT_EQ(SysVarGetInt(600, 3), 0);
  EXPECT_EQ(SysVarGetInt(1000, 0), 0);
  char text[kSysVarStringBytes] = "stale";
  EXPECT_EQ(SysVarGetString(600, 0, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  SysVarGetString(127, 65, text, sizeof text);
  EXPECT_STREQ(text, "A");
  SysVarGetString(127, 0x141, text, sizeof text);  // the low byte only
  EXPECT_STREQ(text, "A");
  SysVarGetString(127, 66, text, 1);  // no room but for the NUL
  EXPECT_STREQ(text, "");
}

TEST_F(VariablesTest, ReallocKeepsTheLeadingElementsOfEveryType) {
  const uint32_t three[] = {3};
  ASSERT_EQ(VarAllocate(Var(1000), kVarTypeInt, 1, three), 0);
  ASSERT_EQ(VarAllocate(Var(1001), kVarTypeFloat, 1, three), 0);
  ASSERT_EQ(VarAllocate(Var(1002), kVarTypeString, 1, three), 0);
  const char* texts[] = {"a", "bb", "ccc"};
  for (int i = 0; i < 3; ++i) {
    VarSetIntElement(1000, i, i + 1);
    VarSetFloatElement(1001, i, i + 0.5);
    VarSetString(1002, i, texts[i]);
  }
  for (uint32_t n : {1000u, 1001u, 1002u}) ASSERT_EQ(VarArrayRealloc(Var(n), 5), 0) << n;
  for (uint32_t n : {1000u, 1001u, 1002u}) {
    EXPECT_EQ(Var(n)->dimensions[0], 5u);
    EXPECT_EQ(Var(n)->element_count, 5);
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(VarGetIntElement(1000, i), i < 3 ? i + 1 : 0) << i;
    EXPECT_EQ(VarGetFloatElement(1001, i), i < 3 ? i + 0.5 : 0.0) << i;
    EXPECT_STREQ(VarGetStringElement(1002, i), i < 3 ? texts[i] : "") << i;
  }
  EXPECT_EQ(Var(1002)->string_capacities[4], 1u);
  ASSERT_EQ(VarSetString(1002, 4, "grown"), 0);  // a new element takes a text like any other

  // Shrinking frees the dropped texts (the leak checker sees any that stay).
  for (uint32_t n : {1000u, 1001u, 1002u}) ASSERT_EQ(VarArrayRealloc(Var(n), 2), 0) << n;
  EXPECT_EQ(Var(1002)->element_count, 2);
  EXPECT_EQ(VarGetIntElement(1000, 1), 2);
  EXPECT_EQ(VarGetIntElement(1000, 2), 0);
  EXPECT_STREQ(VarGetStringElement(1002, 1), "bb");
  EXPECT_EQ(VarSetString(1002, 2, "x"), -1);
  EXPECT_EQ(TakeError(), "");
}

TEST_F(VariablesTest, AFailedReallocKeepsTheOldStorage) {
  const uint32_t three[] = {3};
  ASSERT_EQ(VarAllocate(Var(1000), kVarTypeInt, 1, three), 0);
  ASSERT_EQ(VarAllocate(Var(1002), kVarTypeString, 1, three), 0);
  VarSetIntElement(1000, 2, 42);
  VarSetString(1002, 2, "kept");
  struct Case {
    uint32_t number;
    int64_t size;
    uint32_t fail_at;  // allocation that fails, 0 none
    const char* error;
  };
  const Case cases[] = {
      {1000, 0, 0, "E101110(%d)"},
      {1000, -4, 0, "E101110(%d)"},
      {1000, 4000001, 0, "E101100(4000000)"},
      {1000, int64_t{1} << 32, 0, "E101110(%d)"},  // not a size a dimension can hold
      {1000, 6, 1, "メモリ不足です。"},
      {1002, 6, 1, "メモリ不足です。"},
      {1002, 6, 4, "メモリ不足です。"},  // part way through the new empty texts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " to " << c.size);
    FailAllocationAfter(c.fail_at);
    EXPECT_EQ(VarArrayRealloc(Var(c.number), c.size), -1);
    FailAllocationAfter(0);
    EXPECT_EQ(TakeError(), c.error);
    EXPECT_EQ(Var(c.number)->dimensions[0], 3u);
    EXPECT_EQ(Var(c.number)->element_count, 3);
  }
  EXPECT_EQ(VarGetIntElement(1000, 2), 42);
  EXPECT_STREQ(VarGetStringElement(1002, 2), "kept");

  // Only one-dimensional arrays change size: the count must stay the product of the dimensions.
  const uint32_t two_by_two[] = {2, 2};
  ASSERT_EQ(VarAllocate(Var(1001), kVarTypeInt, 2, two_by_two), 0);
  EXPECT_EQ(VarArrayRealloc(Var(1001), 8), -1);
  EXPECT_EQ(VarArrayRealloc(Var(1003), 8), -1);  // declared nothing
  EXPECT_EQ(Var(1001)->element_count, 4);
  EXPECT_EQ(TakeError(), "");
}

// A string literal between quotes.
std::vector<uint8_t> TextLiteral(const char* text) {
  const std::string payload = std::string("\"") + text + "\"";
  std::vector<uint8_t> expr;
  AppendExprRecord(&expr, kExprStringLiteral, reinterpret_cast<const uint8_t*>(payload.data()),
                   payload.size());
  return expr;
}

// The variable definitions file: a header, a record count, then per record its kind, attribute,
// owning script, number, type, dimensions and initial value.
struct DefsBuilder {
  std::vector<uint8_t> bytes = {'Q', 'V', 'V', 0, 0, 0, 0, 0, 0, 0};
  void Put(uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void Head(uint8_t kind, uint8_t attribute, uint16_t number, uint8_t type,
            std::vector<uint32_t> dims) {
    ++bytes[8];
    Put(kind, 1);
    Put(attribute, 1);
    Put(0, 2);
    Put(number, 2);
    Put(type, 1);
    Put(dims.size(), 1);
    for (uint32_t d : dims) Put(d, 4);
  }
  void Int(uint8_t kind, uint8_t attribute, uint16_t number, std::vector<uint32_t> dims,
           int64_t value) {
    Head(kind, attribute, number, kVarTypeInt, dims);
    Put(static_cast<uint64_t>(value), 8);
  }
  void Float(uint8_t kind, uint8_t attribute, uint16_t number, double value) {
    Head(kind, attribute, number, kVarTypeFloat, {});
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Put(bits, 8);
  }
  void Text(uint8_t kind, uint8_t attribute, uint16_t number, std::vector<uint32_t> dims,
            const char* text) {
    Head(kind, attribute, number, kVarTypeString, dims);
    const std::vector<uint8_t> expr = TextLiteral(text);
    Put(expr.size(), 2);
    bytes.insert(bytes.end(), expr.begin(), expr.end());
  }
};

TEST_F(VariablesTest, ReinitResetsStartUpVariablesByAttributeMasks) {
  RegisterExprEvalEntries();
  RegisterExprOps(1);
  DefsBuilder defs;
  defs.Int(1, 1, 1000, {2}, 7);      // attribute 1: integer mask bit 0
  defs.Float(1, 2, 1001, 1.5);       // attribute 2: double mask bit 1
  defs.Text(1, 0, 1002, {2}, "ab");  // attribute 0: reset whatever the masks
  defs.Int(1, 4, 1003, {}, 4);       // attribute 4: integer mask bit 3
  defs.Int(2, 0, 1004, {}, 9);       // a script's own variable: never reset
  defs.Int(3, 0, 1005, {}, 9);       // set at start-up, not reset
  gScripts.variable_defs = defs.bytes;

  ASSERT_EQ(VarReinit(-1, 0xF, 0xF, 0xF), 0);
  EXPECT_EQ(Var(1000)->element_count, 2);
  EXPECT_EQ(VarGetIntElement(1000, 1), 7);
  EXPECT_EQ(Var(1000)->attribute, 1);
  EXPECT_EQ(VarGetFloatElement(1001, 0), 1.5);
  EXPECT_STREQ(VarGetStringElement(1002, 1), "ab");
  EXPECT_EQ(Var(1004)->type, kVarTypeNone);
  EXPECT_EQ(Var(1005)->type, kVarTypeNone);

  auto scribble = [] {
    VarSetIntElement(1000, 1, -1);
    VarSetFloatElement(1001, 0, -1);
    VarSetString(1002, 1, "changed");
    VarSetIntElement(1003, 0, -1);
  };
  struct Case {
    int32_t scope;
    uint32_t int_mask, float_mask, string_mask;
    bool reset_1000, reset_1001, reset_1002, reset_1003;
  };
  const Case cases[] = {
      {-1, 0x1, 0, 0, true, false, true, false},
      {-1, 0x8, 0x1, 0xF, false, false, true, true},
      {-1, 0, 0x2, 0, false, true, true, false},
      {-1, 0x2, 0x1, 0x1, false, false, true, false},  // bits of other attributes do not count
      {0, 0xF, 0xF, 0xF, false, false, false, false},  // a script's scope resets nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scope << " " << c.int_mask << " " << c.float_mask);
    scribble();
    ASSERT_EQ(VarReinit(c.scope, c.int_mask, c.float_mask, c.string_mask), 0);
    EXPECT_EQ(VarGetIntElement(1000, 1), c.reset_1000 ? 7 : -1);
    EXPECT_EQ(VarGetFloatElement(1001, 0), c.reset_1001 ? 1.5 : -1.0);
    EXPECT_STREQ(VarGetStringElement(1002, 1), c.reset_1002 ? "ab" : "changed");
    EXPECT_EQ(VarGetIntElement(1003, 0), c.reset_1003 ? 4 : -1);
  }
  EXPECT_EQ(TakeError(), "");

  // A number past the table, and definitions cut short.
  DefsBuilder bad;
  bad.Int(1, 0, 2000, {}, 1);
  gScripts.variable_defs = bad.bytes;
  EXPECT_EQ(VarReinit(-1, 0, 0, 0), -1);
  EXPECT_EQ(gErrorReport.last_number, 900070u);
  TakeError();
  gScripts.variable_defs = defs.bytes;
  gScripts.variable_defs.resize(gScripts.variable_defs.size() - 3);
  EXPECT_EQ(VarReinit(-1, 0, 0, 0), -1);
  EXPECT_EQ(gErrorReport.last_number, 104010u);
  TakeError();
}

TEST_F(VariablesTest, UpperCasingStepsOverDoubleByteCharacters) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"abc xyz-09", "ABC XYZ-09"},
      {"\x82\x61"
       "a",
       "\x82\x61"
       "A"},  // the trail byte 0x61 is not an 'a'
      {"\xE0\x7A"
       "z\x9F\x62",
       "\xE0\x7A"
       "Z\x9F\x62"},
      {"\xA0"
       "a\xDF"
       "b",
       "\xA0"
       "A\xDF"
       "B"},               // half-width katakana are single bytes
      {"q\x81", "Q\x81"},  // a lead byte at the end
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    StrUpperSjis(text.data());
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace qv
