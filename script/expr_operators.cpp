// The evaluator's operators: arithmetic and comparison in the current arithmetic, joining and
// comparing texts, and the conversions between texts and numbers.
#include <cstring>

#include "script/expr_eval_internal.h"
#include "script/expr_int_ops.h"
#include "script/variables.h"

namespace qv::expr {

namespace {

ExprEvalState& S = gExprEval;

double ApplyDouble(IntOp op, double a, double b) {
  switch (op) {
    case IntOp::kAdd:
      return a + b;
    case IntOp::kSub:
      return a - b;
    case IntOp::kMul:
      return a * b;
    case IntOp::kDiv:
      return b == 0.0 ? 0.0 : a / b;
    default:
      // Remainder and the bitwise operators have no floating form: both operands are truncated,
      // combined as integers and the result kept as a double, as the compound assignments do.
      return static_cast<double>(ApplyInt(op, TruncateToInt64(a), TruncateToInt64(b)));
  }
}

int8_t Arithmetic(IntOp op) {
  ExprStackEntry *a, *b;
  if (!PopOperands(&a, &b)) return -1;
  if (FloatArithmetic()) {
    SetDouble(a, ApplyDouble(op, a->d, b->d));
  } else {
    SetInt(a, ApplyInt(op, a->i, b->i));
  }
  return 0;
}

int8_t Comparison(Cmp op) {
  ExprStackEntry *a, *b;
  if (!PopOperands(&a, &b)) return -1;
  const bool result = FloatArithmetic() ? Compare(op, a->d, b->d) : Compare(op, a->i, b->i);
  SetTruth(a, result);
  return 0;
}

// '=' and '!' compare two texts byte for byte; a text against a number is an error.
int8_t Equality(Cmp op) {
  ExprStackEntry *a, *b;
  if (S.depth >= 2 && (S.stack[S.depth - 1].text != 0 || S.stack[S.depth - 2].text != 0)) {
    if (!PopOperands(&a, &b)) return -1;
    if (a->text == 0 || b->text == 0) return Fail(kErrTextNumberMixed);
    const bool equal = a->length == b->length && std::memcmp(TextOf(a), TextOf(b), a->length) == 0;
    SetTruth(a, op == Cmp::kEq ? equal : !equal);
    return 0;
  }
  return Comparison(op);
}

}  // namespace

int8_t ExprOpNotEqual() { return Equality(Cmp::kNe); }
int8_t ExprOpEqual() { return Equality(Cmp::kEq); }
int8_t ExprOpLess() { return Comparison(Cmp::kLt); }
int8_t ExprOpGreater() { return Comparison(Cmp::kGt); }
int8_t ExprOpLessEqual() { return Comparison(Cmp::kLe); }
int8_t ExprOpGreaterEqual() { return Comparison(Cmp::kGe); }
int8_t ExprOpSub() { return Arithmetic(IntOp::kSub); }
int8_t ExprOpMul() { return Arithmetic(IntOp::kMul); }
int8_t ExprOpDiv() { return Arithmetic(IntOp::kDiv); }
int8_t ExprOpMod() { return Arithmetic(IntOp::kMod); }
int8_t ExprOpBitAnd() { return Arithmetic(IntOp::kAnd); }
int8_t ExprOpBitOr() { return Arithmetic(IntOp::kOr); }
int8_t ExprOpBitXor() { return Arithmetic(IntOp::kXor); }

// '+' appends b's text to a's; a text and a number is an error.
int8_t ExprOpAdd() {
  if (S.depth < 2 || (S.stack[S.depth - 1].text == 0 && S.stack[S.depth - 2].text == 0)) {
    return Arithmetic(IntOp::kAdd);
  }
  ExprStackEntry *a, *b;
  if (!PopOperands(&a, &b)) return -1;
  if (a->text == 0 || b->text == 0) return Fail(kErrTextNumberMixed);
  const size_t used = a->length;
  a->length = static_cast<uint32_t>(
      used + CopyTextCut(S.buffers[a->text] + used, kExprStringBytes - used, TextOf(b), b->length));
  return 0;
}

int8_t ExprOpLogicalAnd() {
  ExprStackEntry *a, *b;
  if (!PopOperands(&a, &b)) return -1;
  if (FloatArithmetic()) {
    SetDouble(a, (a->d != 0.0 && b->d != 0.0) ? 1.0 : 0.0);
  } else {
    SetTruth(a, a->i != 0 && b->i != 0);
  }
  return 0;
}

int8_t ExprOpLogicalOr() {
  ExprStackEntry *a, *b;
  if (!PopOperands(&a, &b)) return -1;
  if (FloatArithmetic()) {
    SetDouble(a, (a->d == 0.0 && b->d == 0.0) ? 0.0 : 1.0);
  } else {
    SetTruth(a, a->i != 0 || b->i != 0);
  }
  return 0;
}

int8_t ExprOpNegate() {
  ExprStackEntry* e = Top();
  if (!e) return -1;
  if (FloatArithmetic()) {
    SetDouble(e, -e->d);
  } else {
    SetInt(e, WrapSub(0, e->i));
  }
  return 0;
}

int8_t ExprOpToString() {
  ExprStackEntry* e = Top();
  if (!e) return -1;
  if (e->text != 0) return 0;  // already a text
  char digits[kExprNumberTextBytes];
  const size_t length =
      FloatArithmetic() ? ExprFormatFixed(e->d, digits) : ExprFormatInt(e->i, digits);
  return ExprPushString(static_cast<uint16_t>(S.depth - 1), digits, length) < 0 ? -1 : 0;
}

int8_t ExprOpToNumber() {
  ExprStackEntry* e = Top();
  if (!e) return -1;
  if (e->text == 0) return 0;  // already a number
  const char* text = TextOf(e);
  if (text[0] == '0' && text[1] == 'x') {
    int64_t value;
    // A bad hexadecimal text fails the evaluation without a message of its own.
    if (ExprParseHexText(text, &value) < 0) return -1;
    SetNumber(e, value);
    return 0;
  }
  bool fractional = false;
  if (ExprCheckNumberText(text, &fractional) < 0) return -1;
  if (fractional) {
    SetFraction(e, ExprReadFloatText(text));
  } else {
    SetNumber(e, ExprReadIntText(text));
  }
  return 0;
}

}  // namespace qv::expr
