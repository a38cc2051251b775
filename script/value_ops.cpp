/*
 * Combines a property's current value with an argument under an assignment operator. The plain
 * form leaves the arithmetic to CombineInt; the limited forms first compute a saturated result and
 * then apply the bounds their operator calls for.
 */
#include "script/value_ops.h"

#include <algorithm>
#include <limits>

#include "script/assign_ops.h"

namespace qv {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The operator's result held at the ends of the 64-bit range instead of wrapping, so that a limit
// applied to it afterwards sees which side the true result lies on.
int64_t Saturated(uint32_t op, int64_t a, int64_t b) {
  int64_t r = 0;
  switch (op) {
    case kAssignSet:
      return b;
    case kAssignAdd:
      // An addition overflows only when both operands have the same sign, so b's sign alone tells
      // the end: kMax + 1 stays kMax.
      return __builtin_add_overflow(a, b, &r) ? (b > 0 ? kMax : kMin) : r;
    case kAssignSubtract:
      return __builtin_sub_overflow(a, b, &r) ? (b < 0 ? kMax : kMin) : r;
    case kAssignMultiply:
      return __builtin_mul_overflow(a, b, &r) ? ((a < 0) != (b < 0) ? kMin : kMax) : r;
    case kAssignDivide:
      if (b == 0) return a;
      // The quotient, 2 to the power 63, does not fit and the division itself would be undefined.
      if (a == kMin && b == -1) return kMax;
      return a / b;
    default:
      return a;
  }
}

}  // namespace

int64_t ApplyValueOp(uint32_t op, int64_t current, int64_t value) {
  // The range test must precede the cast: 256 cut to eight bits would be 0 and act as a set.
  return op <= kAssignDivide ? CombineInt(static_cast<uint8_t>(op), current, value) : current;
}

int64_t ApplyValueOpClamped(uint32_t op, int64_t current, int64_t value, int64_t min, int64_t max) {
  const int64_t result = Saturated(op, current, value);
  switch (op) {
    case kAssignSet:
      return result;
    case kAssignAdd:
      return std::min(result, max);
    case kAssignSubtract:
      return std::max(result, min);
    case kAssignMultiply:
      return std::clamp(result, min, max);
    case kAssignDivide:
      // The test for 0 also keeps the clamp from moving a current value that already lies outside
      // min..max.
      return value == 0 ? current : std::clamp(result, min, max);
    default:
      return current;
  }
}

int64_t ApplyValueOpMin(uint32_t op, int64_t current, int64_t value, int64_t min) {
  const int64_t result = Saturated(op, current, value);
  switch (op) {
    case kAssignSubtract:
    case kAssignMultiply:
      return std::max(result, min);
    case kAssignDivide:
      return value == 0 ? current : std::max(result, min);
    default:
      return result;
  }
}

}  // namespace qv
