#include "script/math_commands.h"

#include <algorithm>
#include <cmath>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/hashes.h"
#include "foundation/mersenne_twister.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/expr_eval.h"
#include "script/variables.h"

namespace qv {

namespace {

// How a function evaluates its operands. Sine and cosine always compute x with floating
// arithmetic (x = 7 / 2 is 3.5); the other functions evaluate by the operand's own type, so an
// integer expression is computed with integers and converted (tan of 7 / 2 is tan 3.0).
enum class Operands : uint8_t { kFloatingX, kOwnTypeX, kOwnTypeXY, kIntegersXY, kText };

struct MathFunction {
  uint8_t id;
  Operands operands;
  double (*unary)(double);
  double (*binary)(double, double);
};

// In the order the command looks for them: the first given is the one computed. The results are
// the runtime library's own.
constexpr MathFunction kMathFunctions[] = {
    {kMathSin, Operands::kFloatingX, [](double v) { return std::sin(v); }, nullptr},
    {kMathCos, Operands::kFloatingX, [](double v) { return std::cos(v); }, nullptr},
    {kMathTan, Operands::kOwnTypeX, [](double v) { return std::tan(v); }, nullptr},
    {kMathAsin, Operands::kOwnTypeX, [](double v) { return std::asin(v); }, nullptr},
    {kMathAcos, Operands::kOwnTypeX, [](double v) { return std::acos(v); }, nullptr},
    {kMathSinh, Operands::kOwnTypeX, [](double v) { return std::sinh(v); }, nullptr},
    {kMathCosh, Operands::kOwnTypeX, [](double v) { return std::cosh(v); }, nullptr},
    {kMathTanh, Operands::kOwnTypeX, [](double v) { return std::tanh(v); }, nullptr},
    {kMathAtan, Operands::kOwnTypeX, [](double v) { return std::atan(v); }, nullptr},
    {kMathAtan2, Operands::kOwnTypeXY, nullptr,
     [](double x, double y) { return std::atan2(x, y); }},
    {kMathSqrt, Operands::kOwnTypeX, [](double v) { return std::sqrt(v); }, nullptr},
    // Any operand gets its absolute value, a floating one too; |-2^63| is exact as a double.
    {kMathAbs, Operands::kOwnTypeX, [](double v) { return std::fabs(v); }, nullptr},
    {kMathExp, Operands::kOwnTypeX, [](double v) { return std::exp(v); }, nullptr},
    {kMathLog, Operands::kOwnTypeX, [](double v) { return std::log(v); }, nullptr},
    {kMathLog10, Operands::kOwnTypeX, [](double v) { return std::log10(v); }, nullptr},
    {kMathPow, Operands::kOwnTypeXY, nullptr, [](double x, double y) { return std::pow(x, y); }},
    {kMathRandom, Operands::kIntegersXY, nullptr, nullptr},
    {kMathCrc32, Operands::kText, nullptr, nullptr},
};

// An operand the instruction does not give reads 0.
double FloatingOperand(const BoundArg* a) {
  return a ? ExprEvalFloatOfType(static_cast<uint8_t>(a->evaluator_type), a->raw, a->length) : 0.0;
}
double OwnTypeOperand(const BoundArg* a) {
  return a ? ExprEvalDoubleOfType(static_cast<uint8_t>(a->evaluator_type), a->raw, a->length) : 0.0;
}
int64_t IntegerOperand(const BoundArg* a) {
  return a ? ExprEvalIntOfType(static_cast<uint8_t>(a->evaluator_type), a->raw, a->length) : 0;
}

// Stores the function's result into the output element: a double, or an integer for the draw
// and the checksum.
void ApplyMathFunction(const MathFunction& f, const BoundArg* out) {
  const BoundArg* x = ArgById(kMathX);
  const BoundArg* y = ArgById(kMathY);
  double value = 0.0;
  switch (f.operands) {
    case Operands::kFloatingX:
      value = f.unary(FloatingOperand(x));
      break;
    case Operands::kOwnTypeX:
      value = f.unary(OwnTypeOperand(x));
      break;
    case Operands::kOwnTypeXY: {
      const double a = OwnTypeOperand(x);
      value = f.binary(a, OwnTypeOperand(y));
      break;
    }
    case Operands::kIntegersXY: {
      const int64_t a = IntegerOperand(x);
      const int64_t b = IntegerOperand(y);
      if (StopRequested()) return;
      const int64_t drawn = RandomBetween(a, b);
      if (out) VarSetIntElement(out->variable, out->element, drawn);
      return;
    }
    case Operands::kText: {
      const BoundArg* s = ArgById(kMathText);
      const uint32_t crc = s ? Crc32(s->text.data(), s->text.size()) : 0;  // of no bytes: 0
      if (out) VarSetIntElement(out->variable, out->element, crc);
      return;
    }
  }
  // An operand whose evaluation failed has reported its error; nothing is stored.
  if (out && !StopRequested()) VarSetFloatElement(out->variable, out->element, value);
}

// D's element as a double. A script variable of integers converts; a system variable reads its
// getter, as does a double array.
double DoubleElement(uint32_t number, int64_t index) {
  const Variable* v = FindVariable(number);
  if (number >= kFirstScriptVariable && v && v->type == kVarTypeInt)
    return static_cast<double>(VarGetIntElement(number, index));
  return VarGetFloatElement(number, index);
}

constexpr int kIntsRead[] = {1, 2, 4, 5, 6, 7};
constexpr int kFirstDoubleRead = 3;
constexpr int kFirstDoubleWritten = 31;

}  // namespace

int64_t RandomBetween(int64_t a, int64_t b) {
  const int64_t lo = std::min(a, b);
  const int64_t hi = std::max(a, b);
  // The span is computed unsigned: from -2^63 to 2^63 - 1 it would overflow a signed one. It
  // wraps to 0 only for the whole 64-bit range, where every output is already inside it.
  const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
  const uint64_t r = NextMersenneTwister();
  const uint64_t offset = span == 0 ? r : r % span;
  return static_cast<int64_t>(static_cast<uint64_t>(lo) + offset);
}

ParamBlockPlacement TransformParamBlock(const ParamBlock& block) {
  const int64_t* n = block.ints;
  const double* d = block.doubles;
  ParamBlockPlacement p;
  if (n[7] != 0) {
    // A fixed placement: the position less the scaled anchor, the scales as given.
    p.x = d[13] - d[16] * d[18] / 100;
    p.y = d[14] - d[17] * d[19] / 100;
    p.scale_x = d[16];
    p.scale_y = d[17];
    return p;
  }
  const double a = d[3] + d[28];
  const double b = d[4] + d[29];
  const double z = d[5] + d[30];
  const double e = d[20] / 100;
  const double f = d[21] / 100;
  // Scales from depths: every 100 units of depth difference double the size.
  const double p1 = std::pow(2.0, (d[27] - d[8] + z) / 100);
  const double p2 = std::pow(2.0, (d[27] - d[15] + z) / 100);
  double scale = p2;
  double x = static_cast<double>(n[5]) * 0.5 + d[11] * e + (d[6] - d[9] - a * e) * p1;
  double y = static_cast<double>(n[6]) * 0.5 + d[12] * f + (d[7] - d[10] - b * f) * p1;
  if (n[1] != n[2]) {
    x += d[9] * p1;
    y += d[10] * p1;
    if (n[4] == 0) {
      x += p2 * (d[13] * e - d[18]);
      y += p2 * (d[14] * f - d[19]);
    } else {
      const double p3 = std::pow(2.0, (d[27] - d[24] + z) / 100);
      scale = p3;
      x += p3 * ((d[13] + d[22]) * e - d[18] - d[25]);
      y += p3 * ((d[14] + d[23]) * f - d[19] - d[26]);
    }
  }
  p.x = x + (100 - d[16]) * d[18] * scale / 100;
  p.y = y + (100 - d[17]) * d[19] * scale / 100;
  p.scale_x = d[16] * scale;
  p.scale_y = d[17] * scale;
  return p;
}

int TransformParamBlockVariables(uint32_t ints, uint32_t doubles) {
  const Variable* target = FindVariable(doubles);
  if (target && target->type == kVarTypeString) {
    ReportScriptError(kErrWrongVariableType, true);
    return -1;
  }
  ParamBlock block;
  for (int k : kIntsRead) block.ints[k] = VarGetIntElement(ints, k);
  for (int k = kFirstDoubleRead; k < kFirstDoubleWritten; ++k)
    block.doubles[k] = DoubleElement(doubles, k);
  const ParamBlockPlacement p = TransformParamBlock(block);
  const double results[] = {p.x, p.y, p.scale_x, p.scale_y};
  // An element the variable does not have is left out; an integer element takes the truncation.
  for (int k = 0; k < 4; ++k) {
    VarSetFloatElement(doubles, kFirstDoubleWritten + k, results[k]);
    if (StopRequested()) return -1;
  }
  return 0;
}

int8_t CmdMath() {
  if (BindCommandArgs(kCmdCodeMath) != 0) return -1;
  for (const MathFunction& f : kMathFunctions) {
    if (!ArgById(f.id)) continue;
    ApplyMathFunction(f, ArgById(kMathOutput));
    break;
  }
  return StopRequested() ? -1 : 0;
}

int8_t CmdParamBlockTransform() {
  if (BindCommandArgs(kCmdCodeParamBlockTransform) != 0) return -1;
  const BoundArg* ints = ArgById(kParamBlockInts);
  const BoundArg* doubles = ArgById(kParamBlockDoubles);
  if (!ints || !doubles) return 0;
  return TransformParamBlockVariables(ints->variable, doubles->variable) != 0 ? -1 : 0;
}

}  // namespace qv
