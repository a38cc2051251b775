/*
 * Checks one numeric script argument by a rule that kind selects: a range from the table, a colour
 * form, a limit from the client size, or 0 to 3. It returns 0 for an accepted value and -1 after
 * reporting a script error. A kind without a rule, 0 included, accepts every value.
 */
#include "script/arg_checks.h"

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"

namespace qv {

namespace {

struct Bounds {
  int64_t min;
  int64_t max;  // -1: no maximum
};

// Check kinds 1..23.
constexpr Bounds kBounds[24] = {
    {0, 0},   {0, -1},    {1, -1},   {0, 1},    {0, 2},   {0, 3},    {1, 3},    {0, 4},
    {0, 8},   {1, 8},     {0, 15},   {0, 18},   {0, 256}, {1, 256},  {0, 512},  {0, 1024},
    {1, 1024}, {128, 1024}, {0, 2048}, {1, 2048}, {0, 8192}, {1, 8192}, {16, 8192}, {128, 8192},
};

}  // namespace

int CheckArgumentValue(uint8_t kind, int64_t value, const char* command_name, const char* arg_name,
                       int32_t client_width, int32_t client_height) {
  // Kinds 3 to 27 judge only these low 32 bits; kinds 1, 2 and 28 test the full 64-bit value.
  uint32_t low = static_cast<uint32_t>(value);
  if (kind == 1 || kind == 2) {
    if (value >= kBounds[kind].min) return 0;
    ReportScriptErrorF(kErrArgBelowMinimum, true,
                       {command_name, arg_name, value, kBounds[kind].min});
    return -1;
  }
  if (kind >= 3 && kind <= 23) {
    // With bounds 1 to 8, a value of 0 gives 0 - 1 = 0xFFFFFFFF, which exceeds 7, so one
    // comparison covers both ends.
    const Bounds& b = kBounds[kind];
    // Only the low 32 bits count, compared unsigned: negative values wrap above the maximum.
    if (low - static_cast<uint32_t>(b.min) <= static_cast<uint32_t>(b.max - b.min)) return 0;
    ReportScriptErrorF(kErrArgOutOfRange, true, {command_name, arg_name, value, b.min, b.max});
    return -1;
  }
  switch (kind) {
    case 24:
      // The value -1 passes here besides the 24-bit colours, while kind 25 refuses it.
      if (low == 0xFFFFFFFFu || low <= 0xFFFFFFu) return 0;
      ReportScriptErrorF(kErrArgNotColour, true, {command_name, arg_name, value});
      return -1;
    case 25:
      if (low < 0x1000000u) return 0;
      ReportScriptErrorF(kErrArgNotRgb, true, {command_name, arg_name, value});
      return -1;
    case 26:
    case 27: {
      // A client width of 800 allows 0 to 799.
      int64_t limit = (kind == 26 ? client_width : client_height) - 1;
      if (low <= static_cast<uint32_t>(limit)) return 0;
      ReportScriptErrorF(kErrArgOutOfRange, true, {command_name, arg_name, value, 0, limit});
      return -1;
    }
    case 28:
      if (value >= 0 && value <= 3) return 0;
      if (value < 0)
        ReportScriptErrorF(kErrArgNegative, true, {command_name, arg_name, value});
      else
        ReportScriptErrorF(kErrArgAboveThree, true, {command_name, arg_name, value, 3});
      return -1;
    default:
      return 0;
  }
}

}  // namespace qv
