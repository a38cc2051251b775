/*
 * Exercises the assignment operators through two routes that must agree: table entries that update
 * a variable's element in place, and the Combine functions that return the result directly. The
 * fixture resets the engine and allocates an integer, a float and a string variable of two
 * elements each. Integer entries sit at the operator's own index, float entries kAssignFloatOps
 * further on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "app/engine_reset.h"
#include "script/assign_ops.h"
#include "script/variables.h"

namespace qv {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

class AssignOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    ASSERT_EQ(AllocVariableTable(1003), 0);
    RegisterAssignOps();
    const uint32_t two[] = {2};
    ASSERT_EQ(VarAllocate(FindVariable(1000), kVarTypeInt, 1, two), 0);
    ASSERT_EQ(VarAllocate(FindVariable(1001), kVarTypeFloat, 1, two), 0);
    ASSERT_EQ(VarAllocate(FindVariable(1002), kVarTypeString, 1, two), 0);
  }
  void TearDown() override { ResetEngineState(); }
};

// Overflow wraps modulo 2^64, so 2^62 times 4 gives 0. A zero divisor leaves the current value,
// and kMin divided by -1, whose quotient does not fit, stays kMin.
TEST_F(AssignOpsTest, IntegerOperatorsWrapAndNeverTrap) {
  struct Case {
    uint8_t op;
    int64_t current, value, expected;
  };
  const Case cases[] = {
      {kAssignSet, 5, -9, -9},
      {kAssignAdd, kMax, 1, kMin},
      {kAssignSubtract, kMin, 1, kMax},
      {kAssignMultiply, int64_t{1} << 62, 4, 0},
      {kAssignMultiply, -7, 3, -21},
      {kAssignDivide, -7, 2, -3},  // truncated toward zero
      {kAssignDivide, 7, 0, 7},
      {kAssignDivide, kMin, -1, kMin},
      {kAssignDivide, 9, -1, -9},
      {kAssignRemainder, -7, 2, -1},
      {kAssignRemainder, 7, -2, 1},
      {kAssignRemainder, 7, 0, 7},
      {kAssignRemainder, kMin, -1, 0},
      {kAssignAnd, 0b1100, 0b1010, 0b1000},
      {kAssignOr, 0b1100, 0b1010, 0b1110},
      {kAssignXor, 0b1100, 0b1010, 0b0110},
      {kAssignXor, -1, kMax, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << int(c.op) << " " << c.current << ", " << c.value);
    // The entry overwrites its element, so the starting value is stored again for each case.
    ASSERT_EQ(VarSetIntElement(1000, 1, c.current), 0);
    AssignOpTable[c.op](1000, 1, c.value, 0.0);
    EXPECT_EQ(VarGetIntElement(1000, 1), c.expected);
    EXPECT_EQ(CombineInt(c.op, c.current, c.value), c.expected);
  }
  EXPECT_EQ(VarGetIntElement(1000, 0), 0);  // the other element is untouched
}

TEST_F(AssignOpsTest, DoubleOperatorsCombineBitwiseAsTruncatedIntegers) {
  struct Case {
    uint8_t op;
    double current, value, expected;
  };
  const Case cases[] = {
      {kAssignSet, 1.5, -2.25, -2.25},
      {kAssignAdd, 1.5, 0.25, 1.75},
      {kAssignSubtract, 1.5, 0.25, 1.25},
      {kAssignMultiply, 1.5, -2.0, -3.0},
      {kAssignDivide, 1.0, 4.0, 0.25},
      {kAssignDivide, 1.5, 0.0, 1.5},
      {kAssignDivide, 1.5, -0.0, 1.5},
      {kAssignRemainder, 7.9, 2.5, 1.0},    // 7 % 2
      {kAssignRemainder, -7.9, 2.9, -1.0},  // -7 % 2
      {kAssignRemainder, 7.5, 0.0, 7.5},
      {kAssignRemainder, 7.5, 0.9, 7.5},  // truncates to a remainder by zero
      {kAssignRemainder, -9223372036854775808.0, -1.0, 0.0},
      {kAssignAnd, 12.7, 10.2, 8.0},
      {kAssignOr, 12.7, 10.2, 14.0},
      {kAssignXor, -12.7, 10.2, -2.0},  // -12 ^ 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << int(c.op) << " " << c.current << ", " << c.value);
    ASSERT_EQ(VarSetFloatElement(1001, 0, c.current), 0);
    // Float entries take their operand from the last argument; the integer operand is 0 here, so
    // reading the wrong one would show.
    AssignOpTable[kAssignFloatOps + c.op](1001, 0, 0, c.value);
    EXPECT_EQ(VarGetFloatElement(1001, 0), c.expected);
    EXPECT_EQ(CombineFloat(c.op, c.current, c.value), c.expected);
  }
}

// The starting value 5 and operand 3 are chosen so that every operator would change the element:
// or gives 7, remainder gives 2. A single stray write is therefore visible in the final checks.
TEST_F(AssignOpsTest, ElementsOutsideTheVariableOrOfAnotherTypeAreLeftAlone) {
  ASSERT_EQ(VarSetIntElement(1000, 0, 5), 0);
  ASSERT_EQ(VarSetFloatElement(1001, 0, 5.0), 0);
  for (int op = 0; op < kAssignOperators; ++op) {
    SCOPED_TRACE(op);
    // With two elements, -1 and 2 lie just outside either end. 2^32 would become element 0 if the
    // index were cut to 32 bits.
    for (int64_t element : {int64_t{-1}, int64_t{2}, int64_t{1} << 32}) {
      AssignOpTable[op](1000, element, 3, 3.0);
      AssignOpTable[kAssignFloatOps + op](1001, element, 3, 3.0);
    }
    AssignOpTable[kAssignFloatOps + op](1000, 0, 3, 3.0);  // a double entry on integers
    AssignOpTable[op](1001, 0, 3, 3.0);                    // and the reverse
    AssignOpTable[op](1002, 0, 3, 3.0);                    // texts take no numbers
    AssignOpTable[kAssignFloatOps + op](1002, 0, 3, 3.0);
    AssignOpTable[op](1003, 0, 3, 3.0);  // declared nothing
    AssignOpTable[op](9999, 0, 3, 3.0);  // outside the table
  }
  EXPECT_EQ(VarGetIntElement(1000, 0), 5);
  EXPECT_EQ(VarGetFloatElement(1001, 0), 5.0);
  EXPECT_STREQ(VarGetStringElement(1002, 0), "");
  // An operator number outside the known set returns the current value unchanged.
  EXPECT_EQ(CombineInt(9, 4, 5), 4);
  EXPECT_EQ(CombineFloat(200, 4.0, 5.0), 4.0);
}

}  // namespace
}  // namespace qv
