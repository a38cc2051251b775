#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/error_texts.h"
#include "foundation/memory.h"
#include "script/system_vars.h"
#include "script/variables.h"

namespace qv {
namespace {

class VariablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetErrorReport();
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
    StopFlag = 0;
    ResetVariables();
    ASSERT_EQ(AllocVariableTable(1010), 0);
    RegisterSysVarGetters();
  }
  void TearDown() override {
    FailAllocationAfter(0);
    ResetVariables();
    gErrorTexts = ErrorTextTable();
    ResetErrorReport();
    StopFlag = 0;
  }
  static std::string TakeError() {
    std::string text = gErrorReport.last_text;
    if (!text.empty() && !StopFlag) text += " (not fatal)";
    gErrorReport.last_text.clear();
    StopFlag = 0;
    return text;
  }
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

}  // namespace
}  // namespace qv
