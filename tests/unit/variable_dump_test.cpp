/*
 * Checks the tab-separated text record built for a variable, with its number, type, dimensions and
 * escaped values, and that dumping the whole table logs one line for each variable that has a
 * type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/engine_reset.h"
#include "foundation/headless_log.h"
#include "script/variable_dump.h"
#include "script/variables.h"
#include "tests/unit/headless_log_capture.h"

namespace qv {
namespace {

TEST(VariableDump, OneRecordPerTypedVariable) {
  ResetEngineState();
  ASSERT_EQ(AllocVariableTable(1003), 0);
  const uint32_t grid[2] = {2, 3};
  const uint32_t scalar[1] = {0};
  const uint32_t pair[1] = {2};
  // Two dimensions of 2 and 3 give six elements, so index 5 is the last one.
  ASSERT_EQ(VarAllocate(FindVariable(1000), kVarTypeInt, 2, grid), 0);
  VarSetIntElement(1000, 5, -7);
  ASSERT_EQ(VarAllocate(FindVariable(1001), kVarTypeFloat, 0, scalar), 0);
  VarSetFloatElement(1001, 0, 0.1);
  ASSERT_EQ(VarAllocate(FindVariable(1003), kVarTypeString, 1, pair), 0);
  VarSetString(1003, 0, "a|b\tc");
  VarSetString(1003, 1, "表ポ");  // second bytes '\' and '|' stay as they are

  EXPECT_EQ(VariableDumpRecord(1000, *FindVariable(1000)),
            "var\tnumber=1000\ttype=int\tdims=2,3\tvalues=0|0|0|0|0|-7");
  // Seventeen significant digits are enough to read the same double back, hence the long form of
  // 0.1. A scalar leaves dims empty.
  EXPECT_EQ(VariableDumpRecord(1001, *FindVariable(1001)),
            "var\tnumber=1001\ttype=float\tdims=\tvalues=0.10000000000000001");
  EXPECT_EQ(VariableDumpRecord(1003, *FindVariable(1003)),
            "var\tnumber=1003\ttype=string\tdims=2\tvalues=a\\|b\\tc|表ポ");
  EXPECT_EQ(VariableDumpRecord(1002, *FindVariable(1002)), "");  // never declared

  std::string text;
  {
    HeadlessLogCapture log;
    DumpVariablesToHeadlessLog();
    text = log.Read();
  }
  // Variables 1000, 1001 and 1003 give a line each, and the untyped 1002 gives none.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  ResetEngineState();
}

}  // namespace
}  // namespace qv
