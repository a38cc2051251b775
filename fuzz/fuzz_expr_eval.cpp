// Expression byte code from compiled scripts: any bytes, in every mode, over a table of declared
// variables of every kind, must be run or refused without touching memory outside the evaluator.
#include <cstddef>
#include <cstdint>

#include "foundation/engine_state.h"
#include "script/expr_eval.h"
#include "script/system_vars.h"
#include "script/variables.h"

namespace {

// Fills the table once with ints, floats and strings, both as scalars and as arrays of one, two
// and eight dimensions, so that byte code has each kind to refer to.
void DeclareVariables() {
  using namespace qv;
  AllocVariableTable(1010);
  RegisterSysVarGetters();
  // Passed with a dimension count of 0, so its one element only supplies a valid pointer.
  const uint32_t scalar[1] = {0};
  const uint32_t grid[2] = {3, 4};
  const uint32_t row[1] = {5};
  const uint32_t cube[8] = {2, 2, 2, 2, 2, 2, 2, 2};
  VarAllocate(FindVariable(1000), kVarTypeInt, 2, grid);
  VarAllocate(FindVariable(1001), kVarTypeFloat, 1, row);
  VarAllocate(FindVariable(1002), kVarTypeString, 1, row);
  VarSetString(1002, 1, "12.5");
  VarAllocate(FindVariable(1003), kVarTypeInt, 8, cube);
  VarAllocate(FindVariable(1004), kVarTypeString, 0, scalar);
  VarSetString(1004, 0, "0x1F");
  VarAllocate(FindVariable(50), kVarTypeInt, 0, scalar);
  VarAllocate(FindVariable(51), kVarTypeFloat, 0, scalar);
  VarAllocate(FindVariable(52), kVarTypeString, 0, scalar);
  VarAllocate(FindVariable(70), kVarTypeInt, 0, scalar);
  VarAllocate(FindVariable(127), kVarTypeString, 1, row);
  VarAllocate(FindVariable(10), kVarTypeFloat, 0, scalar);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initialiser runs on the first input only; later inputs share the same table.
  static bool ready = (qv::ResetExprEval(), DeclareVariables(), true);
  (void)ready;
  if (size < 1) return 0;
  // Bits 0-2 pick the evaluator, bits 3-5 the type for the last two, bit 6 the operator
  // registration and bit 7 declaring. For example, 0x9E declares, registers with 1 and calls
  // ExprEvalStringOfType with type 3.
  const uint8_t selector = data[0];
  qv::ExprSetDeclaring((selector & 0x80) != 0);
  qv::RegisterExprOps((selector & 0x40) ? 0 : 1);
  char text[qv::kExprStringBytes];
  const uint8_t* expr = data + 1;
  // Zero for a one-byte input, when expr points just past the data and must not be read.
  const size_t length = size - 1;
  switch (selector & 7) {
    case 0: qv::ExprEvalInt(expr, length); break;
    case 1: qv::ExprEvalFloatToInt(expr, length); break;
    case 2: qv::ExprEvalIntAsDouble(expr, length); break;
    case 3: qv::ExprEvalDouble(expr, length); break;
    case 4: qv::ExprEvalString(text, sizeof text, expr, length); break;
    case 5: qv::ExprEvalStringFloat(text, sizeof text, expr, length); break;
    case 6: qv::ExprEvalStringOfType(static_cast<uint8_t>(selector >> 3 & 7), text, 16, expr, length); break;
    default: qv::ExprEvalIntOfType(static_cast<uint8_t>(selector >> 3 & 7), expr, length); break;
  }
  // This global outlives the call, so a stop raised here would carry into the next input.
  qv::StopFlag = 0;
  return 0;
}
