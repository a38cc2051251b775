// Compound assignment: the variable command applies "x op= value" to one element through a table
// of 18 functions indexed by operator, 0..8 on integer elements and 9..17 on double elements, each
// in the order = += -= *= /= %= &= |= ^=. The command picks the entry from the argument's operator
// and the variable's type.
//
// Integers wrap around in 64 bits, as the compiled scripts have always assumed. Dividing by zero
// leaves the element as it was, for /= and %= alike; so does a double operand that truncates to 0
// for %= (it would be an integer remainder by zero). The one quotient that does not fit, the most
// negative integer divided by -1, wraps to itself, and its remainder is 0, so no operand ever
// traps. Doubles combine with %=, &=, |= and ^= as integers truncated toward zero and store the
// result back as a double.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

enum AssignOperator : uint8_t {
  kAssignSet = 0,
  kAssignAdd = 1,
  kAssignSubtract = 2,
  kAssignMultiply = 3,
  kAssignDivide = 4,
  kAssignRemainder = 5,
  kAssignAnd = 6,
  kAssignOr = 7,
  kAssignXor = 8,
};
inline constexpr int kAssignOperators = 9;
// Offset of the double entries in the table.
inline constexpr int kAssignFloatOps = 9;
inline constexpr int kAssignOpCount = 18;

// (variable number, element index, value): the integer entries take int_value, the double entries
// double_value. An element outside the variable, or a variable without storage of the entry's
// type, is left alone.
using AssignOpFn = void (*)(uint32_t number, int64_t element, int64_t int_value,
                            double double_value);

extern std::array<AssignOpFn, kAssignOpCount> AssignOpTable;

// Fills the table; every slot of an operator that does not exist does nothing.
void RegisterAssignOps();

// The result of "current op= value" by the rules above, for values kept outside the variable
// table (a subroutine's parameters). An operator outside 0..8 gives the current value. The
// integer form is inline: the assignments of loops combine through it.
double CombineFloat(uint8_t op, double current, double value);
inline int64_t CombineInt(uint8_t op, int64_t current, int64_t value) {
  // Wrap-around arithmetic goes through unsigned values: signed overflow would be undefined.
  const uint64_t a = static_cast<uint64_t>(current);
  const uint64_t b = static_cast<uint64_t>(value);
  switch (op) {
    case kAssignSet:
      return value;
    case kAssignAdd:
      return static_cast<int64_t>(a + b);
    case kAssignSubtract:
      return static_cast<int64_t>(a - b);
    case kAssignMultiply:
      return static_cast<int64_t>(a * b);
    case kAssignDivide:
      if (value == 0) return current;
      if (value == -1) return static_cast<int64_t>(0 - a);  // INT64_MIN / -1 wraps to INT64_MIN
      return current / value;
    case kAssignRemainder:
      if (value == 0) return current;
      if (value == -1) return 0;
      return current % value;
    case kAssignAnd:
      return current & value;
    case kAssignOr:
      return current | value;
    case kAssignXor:
      return current ^ value;
    default:
      return current;
  }
}

}  // namespace qv
