/*
 * Applies one assignment operator to one element of a script variable. An entry of the table finds
 * the element's storage, combines the old value with the operand through CombineInt or
 * CombineFloat, and writes the result in place. RegisterAssignOps must run before an entry is
 * called, because the table's pointers start out null.
 */
#include "script/assign_ops.h"

#include "script/variables.h"

namespace qv {

std::array<AssignOpFn, kAssignOpCount> AssignOpTable;

namespace {

// The pointer leads into the variable's own storage; null makes the calling entry do nothing.
int64_t* IntElement(uint32_t number, int64_t element) {
  Variable* v = FindVariable(number);
  if (!v || !v->ints || element < 0 || element >= v->element_count) return nullptr;
  return &v->ints[element];
}

double* FloatElement(uint32_t number, int64_t element) {
  Variable* v = FindVariable(number);
  if (!v || !v->doubles || element < 0 || element >= v->element_count) return nullptr;
  return &v->doubles[element];
}

// The operator is a template argument because a plain function pointer in the table cannot carry
// it.
template <uint8_t Op>
void IntOp(uint32_t number, int64_t element, int64_t value, double) {
  if (int64_t* slot = IntElement(number, element)) *slot = CombineInt(Op, *slot, value);
}

template <uint8_t Op>
void FloatOp(uint32_t number, int64_t element, int64_t, double value) {
  if (double* slot = FloatElement(number, element)) *slot = CombineFloat(Op, *slot, value);
}

void NoOp(uint32_t, int64_t, int64_t, double) {}

}  // namespace

double CombineFloat(uint8_t op, double current, double value) {
  switch (op) {
    case kAssignSet:
      return value;
    case kAssignAdd:
      return current + value;
    case kAssignSubtract:
      return current - value;
    case kAssignMultiply:
      return current * value;
    case kAssignDivide:
      // Negative zero also compares equal to 0.0, so it keeps the current value too.
      return value == 0.0 ? current : current / value;
    case kAssignRemainder:
    case kAssignAnd:
    case kAssignOr:
    case kAssignXor: {
      // 7.9 %= 2.5 becomes 7 % 2 and gives 1.0. For 7.9 %= 0.5 the early return keeps 7.9, where
      // CombineInt would hand back the already truncated 7.
      const int64_t operand = TruncateToInt64(value);
      // A fraction below 1 truncates to 0: a remainder by it is a remainder by zero.
      if (op == kAssignRemainder && operand == 0) return current;
      return static_cast<double>(CombineInt(op, TruncateToInt64(current), operand));
    }
    default:
      return current;
  }
}

void RegisterAssignOps() {
  // Has to come first, since it overwrites every slot.
  AssignOpTable.fill(NoOp);
  AssignOpTable[kAssignSet] = IntOp<kAssignSet>;
  AssignOpTable[kAssignAdd] = IntOp<kAssignAdd>;
  AssignOpTable[kAssignSubtract] = IntOp<kAssignSubtract>;
  AssignOpTable[kAssignMultiply] = IntOp<kAssignMultiply>;
  AssignOpTable[kAssignDivide] = IntOp<kAssignDivide>;
  AssignOpTable[kAssignRemainder] = IntOp<kAssignRemainder>;
  AssignOpTable[kAssignAnd] = IntOp<kAssignAnd>;
  AssignOpTable[kAssignOr] = IntOp<kAssignOr>;
  AssignOpTable[kAssignXor] = IntOp<kAssignXor>;
  // Double entries sit 9 above their integer twins: /= is 4 and 13, ^= is 8 and 17, the last slot.
  AssignOpTable[kAssignFloatOps + kAssignSet] = FloatOp<kAssignSet>;
  AssignOpTable[kAssignFloatOps + kAssignAdd] = FloatOp<kAssignAdd>;
  AssignOpTable[kAssignFloatOps + kAssignSubtract] = FloatOp<kAssignSubtract>;
  AssignOpTable[kAssignFloatOps + kAssignMultiply] = FloatOp<kAssignMultiply>;
  AssignOpTable[kAssignFloatOps + kAssignDivide] = FloatOp<kAssignDivide>;
  AssignOpTable[kAssignFloatOps + kAssignRemainder] = FloatOp<kAssignRemainder>;
  AssignOpTable[kAssignFloatOps + kAssignAnd] = FloatOp<kAssignAnd>;
  AssignOpTable[kAssignFloatOps + kAssignOr] = FloatOp<kAssignOr>;
  AssignOpTable[kAssignFloatOps + kAssignXor] = FloatOp<kAssignXor>;
}

}  // namespace qv
