#include "script/expr_eval.h"

#include <charconv>
#include <cstring>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "foundation/sjis_text.h"
#include "script/command_table.h"
#include "script/system_vars.h"
#include "script/variables.h"

namespace qv {

ExprEvalState gExprEval;
std::array<ExprOpHandler, 256> ExprOpTable;
std::array<ExprEvalEntry, kExprEvalSlots> ExprEvalTable;

namespace {

ExprEvalState& S = gExprEval;

int8_t Fail(uint32_t number) {
  ReportScriptError(number, true);
  return -1;
}

// Byte code the evaluator cannot run: reported with the opcode of the record at fault.
int8_t Damaged() {
  ReportScriptErrorF(kErrDamagedExpression, true, {static_cast<int>(S.opcode)});
  return -1;
}

bool FloatArithmetic() {
  return (S.mode == kExprModeFloat || S.mode == kExprModeStringFloat) && S.level_count == 0;
}

// Two's complement with wrap-around: the operations run on unsigned values, whose overflow is
// defined, and the bits are read back as signed.
int64_t WrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t WrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// Division by 0 gives 0; INT64_MIN / -1 wraps to INT64_MIN instead of trapping.
int64_t SafeDiv(int64_t a, int64_t b) {
  if (b == 0) return 0;
  if (b == -1) return WrapSub(0, a);
  return a / b;
}
int64_t SafeMod(int64_t a, int64_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

void SetInt(ExprStackEntry* e, int64_t v) {
  e->i = v;
  e->d = static_cast<double>(v);
  e->text = 0;
}
void SetDouble(ExprStackEntry* e, double v) {
  e->d = v;
  e->i = TruncateToInt64(v);
  e->text = 0;
}
// A number of the current arithmetic: integers converted in floating arithmetic.
void SetNumber(ExprStackEntry* e, int64_t v) {
  if (FloatArithmetic()) {
    SetDouble(e, static_cast<double>(v));
  } else {
    SetInt(e, v);
  }
}
void SetTruth(ExprStackEntry* e, bool v) { SetInt(e, v ? 1 : 0); }

// A new entry on top of the stack, or null after reporting an overflow.
ExprStackEntry* Push() {
  if (S.depth >= kExprStackEntries) {
    Damaged();
    return nullptr;
  }
  ExprStackEntry* e = &S.stack[S.depth++];
  *e = ExprStackEntry{};
  return e;
}

// The two operands of a binary operator: b is popped, a stays to receive the result.
bool PopOperands(ExprStackEntry** a, ExprStackEntry** b) {
  if (S.depth < 2) {
    Damaged();
    return false;
  }
  --S.depth;
  *b = &S.stack[S.depth];
  *a = &S.stack[S.depth - 1];
  return true;
}

ExprStackEntry* Top() {
  if (S.depth < 1) {
    Damaged();
    return nullptr;
  }
  return &S.stack[S.depth - 1];
}

const char* TextOf(const ExprStackEntry* e) { return S.buffers[e->text]; }

// The next free text buffer, allocated on first use and kept for the run. Index, or -1.
int TakeBuffer() {
  if (S.next_buffer >= kExprTextBuffers) {
    Damaged();
    return -1;
  }
  const uint16_t index = S.next_buffer;
  if (!S.buffers[index]) {
    S.buffers[index] = static_cast<char*>(AllocZeroed(kExprStringBytes));
    if (!S.buffers[index]) {
      // No message: the program cannot go on without memory, and the dialog needs some.
      StopFlag.store(1, std::memory_order_release);
      return -1;
    }
  }
  ++S.next_buffer;
  return index;
}

void MakeText(ExprStackEntry* e, uint16_t buffer) {
  e->i = 0;
  e->d = 0.0;
  e->text = buffer;
}

enum class IntOp { kAdd, kSub, kMul, kDiv, kMod, kAnd, kOr, kXor };

int64_t ApplyInt(IntOp op, int64_t a, int64_t b) {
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

enum class Cmp { kEq, kNe, kLt, kGt, kLe, kGe };

template <typename T>
bool Compare(Cmp op, T a, T b) {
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
    const bool equal = std::strcmp(TextOf(a), TextOf(b)) == 0;
    SetTruth(a, op == Cmp::kEq ? equal : !equal);
    return 0;
  }
  return Comparison(op);
}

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
  char* dest = S.buffers[a->text];
  const size_t used = std::strlen(dest);
  const char* tail = TextOf(b);
  CopyTextCut(dest + used, kExprStringBytes - used, tail, std::strlen(tail));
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

template <typename T>
bool ReadPayload(T* value) {
  if (S.payload_length < sizeof(T)) {
    Damaged();
    return false;
  }
  std::memcpy(value, S.payload, sizeof(T));
  return true;
}

template <typename T>
int8_t IntegerLiteral() {
  T value;
  if (!ReadPayload(&value)) return -1;
  ExprStackEntry* e = Push();
  if (!e) return -1;
  SetNumber(e, static_cast<int64_t>(value));
  return 0;
}

int8_t ExprOpInt8() { return IntegerLiteral<int8_t>(); }
int8_t ExprOpInt16() { return IntegerLiteral<int16_t>(); }
int8_t ExprOpInt32() { return IntegerLiteral<int32_t>(); }
int8_t ExprOpInt64() { return IntegerLiteral<int64_t>(); }

int8_t ExprOpDouble() {
  double value;
  if (!ReadPayload(&value)) return -1;
  ExprStackEntry* e = Push();
  if (!e) return -1;
  if (FloatArithmetic()) {
    SetDouble(e, value);
  } else {
    SetInt(e, TruncateToInt64(value));
  }
  return 0;
}

// Appends one character to a literal being built, unless the buffer is full: the text is cut at a
// character boundary, but the scan goes on to find the closing delimiter.
void AppendChar(char* out, size_t* used, bool* full, const uint8_t* bytes, size_t n) {
  if (*full || *used + n > kExprStringMaxBytes) {
    *full = true;
    return;
  }
  std::memcpy(out + *used, bytes, n);
  *used += n;
}

int8_t ExprOpStringLiteral() {
  const uint8_t* p = S.payload;
  const size_t n = S.payload_length;
  if (n < 2) return Damaged();
  const uint8_t delimiter = p[0];
  // Scan first, so a literal without its closing delimiter takes no buffer.
  char text[kExprStringBytes];
  size_t used = 0;
  bool full = false;
  bool closed = false;
  size_t pos = 1;
  while (pos < n) {
    const uint8_t c = p[pos];
    if (c == delimiter) {
      closed = true;
      break;
    }
    if (IsSjisLeadByte(c) && pos + 1 < n) {
      AppendChar(text, &used, &full, p + pos, 2);
      pos += 2;
      continue;
    }
    if (c == kExprEscape && pos + 1 < n) {
      const uint8_t next = p[pos + 1];
      if (next == delimiter) {  // a delimiter cannot be escaped: it ends the literal
        closed = true;
        break;
      }
      if (IsSjisLeadByte(next) && pos + 2 < n) {
        AppendChar(text, &used, &full, p + pos + 1, 2);
        pos += 3;
        continue;
      }
      const uint8_t plain = next == 'n' ? '\n' : next == 't' ? '\t' : next;
      AppendChar(text, &used, &full, &plain, 1);
      pos += 2;
      continue;
    }
    if (c == kExprEscape) break;  // a backslash in the last byte: nothing closes the literal
    AppendChar(text, &used, &full, &c, 1);
    ++pos;
  }
  if (!closed) return Damaged();
  ExprStackEntry* e = Push();
  if (!e) return -1;
  return ExprPushString(static_cast<uint16_t>(S.depth - 1), text, used) < 0 ? -1 : 0;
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
    const double value = ExprReadFloatText(text);
    if (FloatArithmetic()) {
      SetDouble(e, value);
    } else {
      SetInt(e, TruncateToInt64(value));
    }
  } else {
    SetNumber(e, ExprReadIntText(text));
  }
  return 0;
}

// Records of system variables outside a short table read as undeclared.
const Variable kNoVariable{};

const Variable* RecordOf(uint32_t number) {
  const Variable* v = FindVariable(number);
  return v ? v : &kNoVariable;
}

// Numbers of script variables must name a record.
bool CheckVariableNumber(uint32_t number) {
  if (number >= kFirstScriptVariable && !FindVariable(number)) {
    Fail(kErrVariableOutsideTable);
    return false;
  }
  return true;
}

// A system variable's text, read into a fresh buffer for the entry.
int PushSystemText(ExprStackEntry* e, uint32_t number, int64_t element) {
  const int buffer = TakeBuffer();
  if (buffer < 0) return -1;
  SysVarGetString(number, element, S.buffers[buffer], kExprStringBytes);
  MakeText(e, static_cast<uint16_t>(buffer));
  return 0;
}

int PushStoredText(ExprStackEntry* e, uint32_t number, int64_t element) {
  const char* text = VarGetStringElement(number, element);
  return ExprPushString(static_cast<uint16_t>(e - S.stack.data()), text, std::strlen(text));
}

// The value of an element in floating arithmetic.
int ExprPushVariable(ExprStackEntry* e, uint32_t number, int64_t element, uint8_t sigil_kind) {
  const Variable* v = RecordOf(number);
  if (number < kFirstScriptVariable) {
    if (sigil_kind != 0) {
      SetDouble(e, 0.0);
      return 0;
    }
    switch (v->type) {
      case kVarTypeInt:
        SetDouble(e, static_cast<double>(SysVarGetInt(number, element)));
        return 0;
      case kVarTypeFloat:
        SetDouble(e, SysVarGetFloat(number, element));
        return 0;
      case kVarTypeString:
        return PushSystemText(e, number, element);
      default:
        SetDouble(e, 0.0);
        return 0;
    }
  }
  if (sigil_kind != 0) {
    SetDouble(e, static_cast<double>(MakeReferenceCode(number, static_cast<uint32_t>(element))));
    return 0;
  }
  switch (v->type) {
    case kVarTypeInt:
      SetDouble(e, static_cast<double>(VarGetIntElement(number, element)));
      return 0;
    case kVarTypeFloat:
      SetDouble(e, VarGetFloatElement(number, element));
      return 0;
    case kVarTypeString:
      return PushStoredText(e, number, element);
    default:
      SetDouble(e, 0.0);
      return 0;
  }
}

// The value of an element in integer arithmetic.
int ExprPushVariableInt(ExprStackEntry* e, uint32_t number, int64_t element, uint8_t sigil_kind) {
  const Variable* v = RecordOf(number);
  if (number < kFirstScriptVariable) {
    if (sigil_kind != 0) {
      SetInt(e, 0);
      return 0;
    }
    switch (v->type) {
      case kVarTypeInt:
        SetInt(e, SysVarGetInt(number, element));
        return 0;
      case kVarTypeFloat:
        SetInt(e, TruncateToInt64(SysVarGetFloat(number, element)));
        return 0;
      case kVarTypeString:
        return PushSystemText(e, number, element);
      default:
        SetInt(e, 0);
        return 0;
    }
  }
  if (sigil_kind != 0) {
    SetInt(e, MakeReferenceCode(number, static_cast<uint32_t>(element)));
    return 0;
  }
  switch (v->type) {
    case kVarTypeInt:
      SetInt(e, VarGetIntElement(number, element));
      return 0;
    case kVarTypeFloat:
      SetInt(e, TruncateToInt64(VarGetFloatElement(number, element)));
      return 0;
    case kVarTypeString:
      return PushStoredText(e, number, element);
    default:
      SetInt(e, 0);
      return 0;
  }
}

int8_t PushElement(uint32_t number, int64_t element, uint8_t sigil_kind) {
  ExprStackEntry* e = Push();
  if (!e) return -1;
  const int result = FloatArithmetic() ? ExprPushVariable(e, number, element, sigil_kind)
                                       : ExprPushVariableInt(e, number, element, sigil_kind);
  return result < 0 ? -1 : 0;
}

struct VariableOperand {
  uint8_t sigil_kind;
  uint32_t number;
};

bool ReadVariableOperand(VariableOperand* operand) {
  if (S.payload_length < kExprVariablePayload) {
    Damaged();
    return false;
  }
  operand->sigil_kind = ExprSigilKind(S.payload[0]);
  operand->number = static_cast<uint32_t>(S.payload[1] | (S.payload[2] << 8));
  return true;
}

void SetLast(uint32_t number, uint8_t sigil_kind) {
  S.last.number = number;
  S.last.element = 0;
  S.last.sigil_kind = sigil_kind;
}

int8_t ExprOpVariable() {
  VariableOperand op;
  if (!ReadVariableOperand(&op)) return -1;
  SetLast(op.number, op.sigil_kind);
  if (S.declaring && S.level_count == 0) return 0;  // the declaring command reads the name only
  if (!CheckVariableNumber(op.number)) return -1;
  return PushElement(op.number, 0, op.sigil_kind);
}

int8_t ExprOpVariableRef() {
  VariableOperand op;
  if (!ReadVariableOperand(&op)) return -1;
  S.last.number = op.number;
  S.last.element = 0;
  if (!(S.declaring && S.level_count == 0) && !CheckVariableNumber(op.number)) return -1;
  if (S.level_count >= kExprSubscriptLevels) return Damaged();
  const uint16_t placeholder = S.depth;
  ExprStackEntry* e = Push();
  if (!e) return -1;
  SetInt(e, 0);
  S.levels[S.level_count++] = ExprSubscriptLevel{placeholder, op.number, op.sigil_kind};
  return 0;
}

int8_t ExprOpVariableMark() {
  VariableOperand op;
  if (!ReadVariableOperand(&op)) return -1;
  SetLast(op.number, op.sigil_kind);
  if (!CheckVariableNumber(op.number)) return -1;
  S.last.whole_variable = 1;
  ExprStackEntry* e = Push();
  if (!e) return -1;
  SetInt(e, 0);
  return 0;
}

int8_t ExprOpDisabled() {
  S.variable_met = 1;
  return -1;
}

// The element that a dereferencing variable's subscript names: the first index is a reference
// code; further indices address the referenced variable.
int DereferenceElement(int64_t* element) {
  const int count = S.index_count;
  if (count <= 1) {
    *element = S.indices[0];
    return 0;
  }
  const uint64_t code = static_cast<uint64_t>(S.indices[0]);
  const uint32_t target = static_cast<uint32_t>(code >> 32);
  const uint64_t target_element = code & 0xFFFFFFFFu;
  const Variable* v = FindVariable(target);
  if (count == 2 && (!v || v->dimension_count != 1 || target_element >= v->dimensions[0])) {
    // Not an index into a one-dimensional array: the second index is an offset of its own.
    const uint64_t second = static_cast<uint64_t>(S.indices[1]);
    *element = static_cast<int64_t>(((target + (second >> 32)) << 32) + (second & 0xFFFFFFFFu));
    return 0;
  }
  if (!v) return Fail(kErrVariableOutsideTable);
  if (count - 1 != v->dimension_count) return Fail(kErrDerefIndexCount);
  int64_t flat;
  if (VarElementIndex(target, v, S.indices.data() + 1, count - 1, &flat) < 0) return -1;
  *element =
      static_cast<int64_t>((static_cast<uint64_t>(target) << 32) + static_cast<uint64_t>(flat));
  return 0;
}

int8_t ExprOpCloseSubscript() {
  if (S.level_count == 0) return Damaged();
  const ExprSubscriptLevel level = S.levels[S.level_count - 1];
  if (S.depth <= level.depth) return Damaged();  // the placeholder was consumed
  const int count = S.depth - level.depth - 1;
  if (count > kExprMaxIndices) {
    return IsDereferenceVariable(level.variable) ? Fail(kErrDerefIndexCount) : Damaged();
  }
  --S.level_count;
  S.indices.fill(0);  // indices a subscript leaves out count as 0
  for (int k = 0; k < count; ++k) {
    const ExprStackEntry& e = S.stack[level.depth + 1 + k];
    if (e.text != 0) return Fail(kErrTextNumberMixed);
    S.indices[k] = e.i;
  }
  S.index_count = static_cast<uint8_t>(count);
  SetLast(level.variable, level.sigil_kind);
  // The declaring command takes the indices as the sizes, from the list and the stack.
  if (S.level_count == 0 && S.declaring) return 0;

  int64_t element = 0;
  if (IsDereferenceVariable(level.variable)) {
    if (DereferenceElement(&element) < 0) return -1;
  } else {
    const Variable* v = FindVariable(level.variable);
    if (!v) {
      if (level.variable >= kFirstScriptVariable) return Fail(kErrVariableOutsideTable);
      v = &kNoVariable;
    }
    if (VarElementIndex(level.variable, v, S.indices.data(), count, &element) < 0) return -1;
  }
  S.last.element = element;
  S.depth = level.depth;
  return PushElement(level.variable, element, level.sigil_kind);
}

int8_t ExprOpInvalid() { return Damaged(); }

void WriteOutput() {
  if (!S.output || S.output_capacity == 0) return;
  if (S.depth > 0 && S.stack[0].text != 0) {
    const char* text = TextOf(&S.stack[0]);
    S.output_length =
        static_cast<int64_t>(CopyTextCut(S.output, S.output_capacity, text, std::strlen(text)));
  } else {
    S.output[0] = '\0';
  }
}

void Begin(uint8_t mode, char* output, size_t capacity) {
  S.mode = mode;
  S.output = output;
  S.output_capacity = capacity;
  S.output_length = 0;
}

int64_t RunString(uint8_t mode, char* buffer, size_t capacity, const uint8_t* expr, size_t length) {
  Begin(mode, buffer, capacity);
  if (capacity > 0) buffer[0] = '\0';
  ExprRun(expr, length);
  S.output = nullptr;
  return S.output_length;
}

bool ValidType(uint8_t type) {
  if (type >= kExprTypeMin && type <= kExprTypeMax) return true;
  ReportScriptErrorF(kErrDamagedExpression, true, {static_cast<int>(type)});
  return false;
}

}  // namespace

void RegisterExprOps(int variables_enabled) {
  ExprOpTable.fill(ExprOpInvalid);
  ExprOpTable[kExprNotEqual] = ExprOpNotEqual;
  ExprOpTable[kExprMod] = ExprOpMod;
  ExprOpTable[kExprLogicalAnd] = ExprOpLogicalAnd;
  ExprOpTable[kExprCloseSubscript] = ExprOpCloseSubscript;
  ExprOpTable[kExprMul] = ExprOpMul;
  ExprOpTable[kExprAdd] = ExprOpAdd;
  ExprOpTable[kExprNoOp] = CmdNoOp;  // the command that does nothing
  ExprOpTable[kExprSub] = ExprOpSub;
  ExprOpTable[kExprDiv] = ExprOpDiv;
  ExprOpTable[kExprLess] = ExprOpLess;
  ExprOpTable[kExprEqual] = ExprOpEqual;
  ExprOpTable[kExprGreater] = ExprOpGreater;
  ExprOpTable[kExprBitAnd] = ExprOpBitAnd;
  ExprOpTable[kExprInt8] = ExprOpInt8;
  ExprOpTable[kExprDouble] = ExprOpDouble;
  ExprOpTable[kExprVariable] = variables_enabled ? ExprOpVariable : ExprOpDisabled;
  ExprOpTable[kExprInt32] = ExprOpInt32;
  ExprOpTable[kExprInt64] = ExprOpInt64;
  ExprOpTable[kExprStringLiteral] = ExprOpStringLiteral;
  ExprOpTable[kExprBitOr] = ExprOpBitOr;
  ExprOpTable[kExprNegate] = ExprOpNegate;
  ExprOpTable[kExprLessEqual] = ExprOpLessEqual;
  ExprOpTable[kExprVariableRef] = variables_enabled ? ExprOpVariableRef : ExprOpDisabled;
  ExprOpTable[kExprInt16] = ExprOpInt16;
  ExprOpTable[kExprGreaterEqual] = ExprOpGreaterEqual;
  ExprOpTable[kExprBitXor] = ExprOpBitXor;
  ExprOpTable[kExprToNumber] = ExprOpToNumber;
  ExprOpTable[kExprToString] = ExprOpToString;
  ExprOpTable[kExprVariableMark] = variables_enabled ? ExprOpVariableMark : ExprOpDisabled;
  ExprOpTable[kExprLogicalOr] = ExprOpLogicalOr;
}

void RegisterExprEvalEntries() {
  ExprEvalTable.fill(ExprEvalEntry{});
  for (int t = kExprTypeMin; t <= kExprTypeMax; ++t) {
    const bool odd = (t & 1) != 0;
    ExprEvalTable[kExprFamilyInt + t].as_int = odd ? ExprEvalInt : ExprEvalFloatToInt;
    ExprEvalTable[kExprFamilyDouble + t].as_double = odd ? ExprEvalIntAsDouble : ExprEvalDouble;
    ExprEvalTable[kExprFamilyFloat + t].as_double = ExprEvalDouble;
    ExprEvalTable[kExprFamilyString + t].as_string =
        t == kExprTypeMax ? ExprEvalStringFloat : ExprEvalString;
  }
}

void ResetExprEval() {
  for (char*& buffer : gExprEval.buffers) {
    FreeMemory(buffer);
    buffer = nullptr;
  }
  gExprEval = ExprEvalState{};
  RegisterExprOps(1);
  RegisterExprEvalEntries();
}

int ExprRun(const uint8_t* expr, size_t length) {
  S.next_buffer = 1;
  S.depth = 0;
  S.level_count = 0;
  S.index_count = 0;
  S.indices[0] = 0;
  S.last.sigil_kind = 0;
  S.last.whole_variable = 0;
  // An expression that pushes nothing reads 0, not what the previous evaluation left.
  S.stack[0] = ExprStackEntry{};

  size_t pos = 0;
  int result = 0;
  while (pos < length) {
    S.opcode = expr[pos];
    if (length - pos < kExprRecordHeaderBytes) {
      Damaged();
      result = -1;
      break;
    }
    const size_t payload_length = expr[pos + 1] | (expr[pos + 2] << 8);
    if (payload_length > length - pos - kExprRecordHeaderBytes) {
      Damaged();
      result = -1;
      break;
    }
    S.payload = expr + pos + kExprRecordHeaderBytes;
    S.payload_length = static_cast<uint16_t>(payload_length);
    pos += kExprRecordHeaderBytes + payload_length;
    const ExprOpHandler handler = ExprOpTable[S.opcode];
    if ((handler ? handler() : ExprOpInvalid()) != 0) {
      result = -1;
      break;
    }
  }
  S.payload = nullptr;
  S.payload_length = 0;
  if (result == 0 && (S.mode == kExprModeString || S.mode == kExprModeStringFloat)) {
    WriteOutput();
  }
  return result;
}

int64_t ExprEvalInt(const uint8_t* expr, size_t length) {
  Begin(kExprModeInt, nullptr, 0);
  ExprRun(expr, length);
  return S.stack[0].i;
}

int64_t ExprEvalFloatToInt(const uint8_t* expr, size_t length) {
  Begin(kExprModeFloat, nullptr, 0);
  ExprRun(expr, length);
  return TruncateToInt64(S.stack[0].d);
}

double ExprEvalIntAsDouble(const uint8_t* expr, size_t length) {
  Begin(kExprModeInt, nullptr, 0);
  ExprRun(expr, length);
  return static_cast<double>(S.stack[0].i);
}

double ExprEvalDouble(const uint8_t* expr, size_t length) {
  Begin(kExprModeFloat, nullptr, 0);
  ExprRun(expr, length);
  return S.stack[0].d;
}

int64_t ExprEvalString(char* buffer, size_t capacity, const uint8_t* expr, size_t length) {
  return RunString(kExprModeString, buffer, capacity, expr, length);
}

int64_t ExprEvalStringFloat(char* buffer, size_t capacity, const uint8_t* expr, size_t length) {
  return RunString(kExprModeStringFloat, buffer, capacity, expr, length);
}

int64_t ExprEvalIntOfType(uint8_t type, const uint8_t* expr, size_t length) {
  if (!ValidType(type)) return 0;
  return ExprEvalTable[kExprFamilyInt + type].as_int(expr, length);
}

double ExprEvalDoubleOfType(uint8_t type, const uint8_t* expr, size_t length) {
  if (!ValidType(type)) return 0.0;
  return ExprEvalTable[kExprFamilyDouble + type].as_double(expr, length);
}

double ExprEvalFloatOfType(uint8_t type, const uint8_t* expr, size_t length) {
  if (!ValidType(type)) return 0.0;
  return ExprEvalTable[kExprFamilyFloat + type].as_double(expr, length);
}

int64_t ExprEvalStringOfType(uint8_t type, char* buffer, size_t capacity, const uint8_t* expr,
                             size_t length) {
  if (!ValidType(type)) {
    if (capacity > 0) buffer[0] = '\0';
    return 0;
  }
  return ExprEvalTable[kExprFamilyString + type].as_string(buffer, capacity, expr, length);
}

int ExprPushString(uint16_t entry, const char* text, size_t length) {
  if (entry >= kExprStackEntries) return Damaged();
  const int buffer = TakeBuffer();
  if (buffer < 0) return -1;
  CopyTextCut(S.buffers[buffer], kExprStringBytes, text, length);
  MakeText(&S.stack[entry], static_cast<uint16_t>(buffer));
  return 0;
}

void ExprSetLastVariable(uint32_t number, int64_t element) {
  S.last.number = number;
  S.last.element = element;
}

void ExprSetDeclaring(bool declaring) { S.declaring = declaring ? 1 : 0; }

size_t CopyTextCut(char* buffer, size_t capacity, const char* text, size_t length) {
  size_t used = 0;
  while (used < length) {
    const size_t step =
        IsSjisLeadByte(static_cast<uint8_t>(text[used])) && used + 1 < length ? 2 : 1;
    if (used + step > capacity - 1) break;
    used += step;
  }
  std::memmove(buffer, text, used);
  buffer[used] = '\0';
  return used;
}

size_t ExprFormatInt(int64_t value, char* out) {
  const auto result = std::to_chars(out, out + kExprNumberTextBytes - 1, value);
  *result.ptr = '\0';
  return static_cast<size_t>(result.ptr - out);
}

size_t ExprFormatFixed(double value, char* out) {
  // The largest double prints 309 digits before the point: the room always suffices.
  const auto result =
      std::to_chars(out, out + kExprNumberTextBytes - 1, value, std::chars_format::fixed, 6);
  *result.ptr = '\0';
  return static_cast<size_t>(result.ptr - out);
}

int ExprParseHexText(const char* text, int64_t* value) {
  if (text[0] != '0' || text[1] != 'x') return -1;
  uint64_t bits = 0;
  int digits = 0;
  for (const char* p = text + 2;; ++p) {
    const char c = *p;
    int nibble;
    if (c >= '0' && c <= '9') {
      nibble = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      nibble = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      nibble = c - 'A' + 10;
    } else {
      break;
    }
    if (++digits > 16) return -1;
    bits = (bits << 4) | static_cast<uint64_t>(nibble);
  }
  if (digits == 0) return -1;
  *value = static_cast<int64_t>(bits);
  return 0;
}

int ExprCheckNumberText(const char* text, bool* fractional) {
  *fractional = false;
  for (const char* p = text; *p; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (c == '.') {
      *fractional = true;
    } else if (!(c >= '0' && c <= '9') && c != '-') {
      return Fail(kErrNotANumber);
    }
  }
  return 0;
}

int64_t ExprReadIntText(const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
  return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

double ExprReadFloatText(const char* text) {
  const char* end = text + std::strlen(text);
  double value = 0.0;
  const auto result = std::from_chars(text, end, value, std::chars_format::fixed);
  if (result.ec == std::errc::invalid_argument) return 0.0;
  if (result.ec == std::errc::result_out_of_range) {
    // Too many digits for a double: huge when the whole part has a non-zero digit, else tiny.
    const bool negative = *text == '-';
    bool whole = false;
    for (const char* p = text + (negative ? 1 : 0); *p >= '0' && *p <= '9'; ++p) {
      if (*p != '0') whole = true;
    }
    const double magnitude = whole ? __builtin_inf() : 0.0;
    return negative ? -magnitude : magnitude;
  }
  return value;
}

}  // namespace qv
