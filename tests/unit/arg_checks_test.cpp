/*
 * Runs the script argument check over a table of kinds and boundary values, comparing its result
 * with the stop flag and the error number it leaves in global engine state.
 */
#include <gtest/gtest.h>

#include "app/engine_reset.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "script/arg_checks.h"

namespace qv {
namespace {

TEST(ArgChecks, EveryKindAtItsEdges) {
  struct Case {
    uint8_t kind;
    int64_t value;
    bool passes;
    uint32_t error;  // the reported number when it fails
  } cases[] = {
      {0, -99, true, 0},         {1, 0, true, 0},
      {1, -1, false, 101010},    {2, 1, true, 0},
      {2, 0, false, 101010},     {13, 1, true, 0},
      {13, 256, true, 0},        {13, 0, false, 101000},
      {13, 257, false, 101000},  {10, 0x100000005LL, true, 0},  // only the low 32 bits count
      {10, -1, false, 101000},   {17, 127, false, 101000},
      {17, 128, true, 0},        {23, 8192, true, 0},
      {23, 8193, false, 101000}, {24, -1, true, 0},
      {24, 0xFFFFFF, true, 0},   {24, 0x1000000, false, 101020},
      {25, 0xFFFFFF, true, 0},   {25, -1, false, 101030},
      {26, 639, true, 0},        {26, 640, false, 101000},
      {27, 479, true, 0},        {27, 480, false, 101000},
      {28, 0, true, 0},          {28, 3, true, 0},
      {28, -1, false, 101220},   {28, 4, false, 101210},
      {29, 12345, true, 0},      {255, -5, true, 0},
  };
  for (const Case& c : cases) {
    // A failed check leaves StopFlag and last_number set, so without this reset a passing case
    // would inherit the previous failure.
    ResetEngineState();
    // The last two arguments are exclusive limits for kinds 26 and 27: 639 and 479 pass, 640 and
    // 480 fail.
    int result = CheckArgumentValue(c.kind, c.value, "cg", "x", 640, 480);
    EXPECT_EQ(result == 0, c.passes) << int(c.kind) << " " << c.value;
    EXPECT_EQ(StopFlag.load(), c.passes ? 0 : 1) << int(c.kind) << " " << c.value;
    EXPECT_EQ(gErrorReport.last_number, c.error) << int(c.kind) << " " << c.value;
  }
  ResetEngineState();
}

}  // namespace
}  // namespace qv
