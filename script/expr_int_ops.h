// Integer arithmetic of the evaluator, shared by the operators and the compact form of integer
// expressions, so the two cannot compute differently.
#pragma once

#include <cstdint>

#include "script/expr_format.h"

namespace qv::expr {

// Two's complement with wrap-around: the operations run on unsigned values, whose overflow is
// defined, and the bits are read back as signed.
inline int64_t WrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t WrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t WrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// Division by 0 gives 0; INT64_MIN / -1 wraps to INT64_MIN instead of trapping.
inline int64_t SafeDiv(int64_t a, int64_t b) {
  if (b == 0) return 0;
  if (b == -1) return WrapSub(0, a);
  return a / b;
}
inline int64_t SafeMod(int64_t a, int64_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

enum class IntOp { kAdd, kSub, kMul, kDiv, kMod, kAnd, kOr, kXor };

inline int64_t ApplyInt(IntOp op, int64_t a, int64_t b) {
  switch (op) {
    case IntOp::kAdd:
      return WrapAdd(a, b);
    case IntOp::kSub:
      return WrapSub(a, b);
    case IntOp::kMul:
      return WrapMul(a, b);
    case IntOp::kDiv:
      return SafeDiv(a, b);
    case IntOp::kMod:
      return SafeMod(a, b);
    case IntOp::kAnd:
      return a & b;
    case IntOp::kOr:
      return a | b;
    case IntOp::kXor:
      return a ^ b;
  }
  return 0;
}

enum class Cmp { kEq, kNe, kLt, kGt, kLe, kGe };

template <typename T>
inline bool Compare(Cmp op, T a, T b) {
  switch (op) {
    case Cmp::kEq:
      return a == b;
    case Cmp::kNe:
      return a != b;
    case Cmp::kLt:
      return a < b;
    case Cmp::kGt:
      return a > b;
    case Cmp::kLe:
      return a <= b;
    case Cmp::kGe:
      return a >= b;
  }
  return false;
}

// A binary operator on two integers, as in integer arithmetic with no text involved. False for an
// opcode that is no such operator.
inline bool IntegerOperator(uint8_t opcode, int64_t a, int64_t b, int64_t* result) {
  switch (opcode) {
    case kExprAdd:
      *result = ApplyInt(IntOp::kAdd, a, b);
      return true;
    case kExprSub:
      *result = ApplyInt(IntOp::kSub, a, b);
      return true;
    case kExprMul:
      *result = ApplyInt(IntOp::kMul, a, b);
      return true;
    case kExprDiv:
      *result = ApplyInt(IntOp::kDiv, a, b);
      return true;
    case kExprMod:
      *result = ApplyInt(IntOp::kMod, a, b);
      return true;
    case kExprBitAnd:
      *result = ApplyInt(IntOp::kAnd, a, b);
      return true;
    case kExprBitOr:
      *result = ApplyInt(IntOp::kOr, a, b);
      return true;
    case kExprBitXor:
      *result = ApplyInt(IntOp::kXor, a, b);
      return true;
    case kExprEqual:
      *result = Compare(Cmp::kEq, a, b);
      return true;
    case kExprNotEqual:
      *result = Compare(Cmp::kNe, a, b);
      return true;
    case kExprLess:
      *result = Compare(Cmp::kLt, a, b);
      return true;
    case kExprGreater:
      *result = Compare(Cmp::kGt, a, b);
      return true;
    case kExprLessEqual:
      *result = Compare(Cmp::kLe, a, b);
      return true;
    case kExprGreaterEqual:
      *result = Compare(Cmp::kGe, a, b);
      return true;
    case kExprLogicalAnd:
      *result = a != 0 && b != 0;
      return true;
    case kExprLogicalOr:
      *result = a != 0 || b != 0;
      return true;
    default:
      return false;
  }
}

}  // namespace qv::expr
