// The parameter-block transform over arrays of any type, size and contents: it must never read or
// write outside them, refuse a text array before writing, and store exactly what the transform of
// the elements it read gives (NaN, infinities and huge values included).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/engine_state.h"
#include "fuzz/fuzz_support.h"
#include "script/math_commands.h"
#include "script/variables.h"

namespace {

using namespace qv;

constexpr uint32_t kInts = 1000;
constexpr uint32_t kDoubles = 1001;

// Makes variable NUMBER an array of TYPE (1..3) with SIZE elements, filled from the input.
void Fill(uint32_t number, uint8_t type, uint32_t size, ByteReader* in) {
  const uint32_t dims[1] = {size};
  VarAllocate(FindVariable(number), type, 1, dims);
  for (uint32_t i = 0; i < size; ++i) {
    const uint64_t bits = in->U64();
    double d = 0.0;
    std::memcpy(&d, &bits, sizeof d);
    if (type == kVarTypeInt) VarSetIntElement(number, i, static_cast<int64_t>(bits));
    if (type == kVarTypeFloat) VarSetFloatElement(number, i, d);
  }
}

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (fuzz::QuietReports(), AllocVariableTable(kDoubles), true);
  (void)ready;
  ByteReader in(data, size);
  const uint8_t types = in.U8();
  const uint8_t int_type = static_cast<uint8_t>(1 + types % 3);
  const uint8_t double_type = static_cast<uint8_t>(1 + types / 3 % 3);
  const uint32_t int_size = 1 + in.U8() % 12;
  const uint32_t double_size = 1 + in.U8() % 40;  // 35 and more hold every result
  Fill(kInts, int_type, int_size, &in);
  Fill(kDoubles, double_type, double_size, &in);

  // The oracle: the block as the variable layer reads it, transformed.
  ParamBlock block;
  for (int k = 1; k < 8; ++k) block.ints[k] = VarGetIntElement(kInts, k);
  for (uint32_t k = 3; k < 31; ++k) {
    if (k >= double_size || double_type == kVarTypeString) continue;
    block.doubles[k] = double_type == kVarTypeInt
                           ? static_cast<double>(VarGetIntElement(kDoubles, k))
                           : VarGetFloatElement(kDoubles, k);
  }
  const ParamBlockPlacement want = TransformParamBlock(block);
  const double results[4] = {want.x, want.y, want.scale_x, want.scale_y};

  const int rc = TransformParamBlockVariables(kInts, kDoubles);
  if ((rc != 0) != (double_type == kVarTypeString)) __builtin_trap();
  for (uint32_t k = 31; k < 35 && k < double_size && rc == 0; ++k) {
    const double wanted = results[k - 31];
    if (double_type == kVarTypeFloat && !Same(VarGetFloatElement(kDoubles, k), wanted))
      __builtin_trap();
    if (double_type == kVarTypeInt && VarGetIntElement(kDoubles, k) != TruncateToInt64(wanted))
      __builtin_trap();
  }
  StopFlag = 0;
  return 0;
}
