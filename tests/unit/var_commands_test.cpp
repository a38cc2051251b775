// The assignment command as scripts use it: compiled by the script writer, run by the scheduler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/variables.h"
#include "tests/unit/script_engine_fixture.h"
#include "tools/script_compiler/script_compiler.h"

namespace qv {
namespace {

class VarCommandsTest : public ScriptEngineFixture {};

// Global declarations are numbered from 1000 in order, so n is 1000, f 1001, s 1002 and grid 1003.
TEST_F(VarCommandsTest, AssignmentsToEveryKindOfTarget) {
  RunMain(
      "global int n = 5\n"
      "global float f = 1.5\n"
      "global string s = \"a\"\n"
      "global int grid[2][3] = 0\n"
      "label SYSTEM_START\n"
      "n += 10\n"
      "n *= 2\n"
      "n %= 7\n"
      "f *= 3\n"
      "s += \"bc\"\n"
      "s += str(n)\n"
      "grid[1][2] = 9\n"
      "grid[1][2] -= 1\n"
      "grid[0][0] /= 0\n");
  // The flag must still be 0 although the script divides by 0, so that division does not stop the
  // run.
  EXPECT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_EQ(VarGetIntElement(1000, 0), (5 + 10) * 2 % 7);
  EXPECT_EQ(VarGetFloatElement(1001, 0), 4.5);
  // str(n) runs after the three changes to n: 15 * 2 = 30, and 30 % 7 = 2, which joins "abc".
  EXPECT_STREQ(VarGetStringElement(1002, 0), "abc2");
  // The last dimension runs fastest: grid[1][2] is element 1 * 3 + 2 = 5, holding 9 - 1.
  EXPECT_EQ(VarGetIntElement(1003, 5), 8);
  EXPECT_EQ(VarGetIntElement(1003, 0), 0);  // division by 0 leaves the value
}

TEST_F(VarCommandsTest, WholeArraysAreRefilled) {
  RunMain(
      "global int row[4] = 1\n"
      "global string names[2] = \"x\"\n"
      "label SYSTEM_START\n"
      "row[] = 7\n"
      "names[] = \"y\"\n");
  EXPECT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(VarGetIntElement(1000, i), 7);
  EXPECT_STREQ(VarGetStringElement(1001, 1), "y");
}

}  // namespace
}  // namespace qv
