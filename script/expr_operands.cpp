// The evaluator's operands: literals from the byte code, and variables, read through the
// variable table and the system-variable getters, with their subscripts and references.
#include <algorithm>
#include <cstring>

#include "foundation/sjis_text.h"
#include "script/expr_eval_internal.h"
#include "script/system_vars.h"
#include "script/variables.h"

namespace qv::expr {

namespace {

ExprEvalState& S = gExprEval;

template <typename T>
int8_t IntegerLiteral() {
  T value;
  if (!ReadPayload(&value)) return -1;
  ExprStackEntry* e = Push();
  if (!e) return -1;
  SetNumber(e, static_cast<int64_t>(value));
  return 0;
}

// Appends one character to a literal being built, unless the buffer is full: the text is cut at a
// character boundary, but the scan goes on to find the closing delimiter.
struct LiteralText {
  char bytes[kExprStringBytes];
  size_t used = 0;
  bool full = false;
  bool nul = false;  // a NUL was kept, which ends the text there
};

void AppendChar(LiteralText* out, const uint8_t* bytes, size_t n) {
  if (out->full || out->used + n > kExprStringMaxBytes) {
    out->full = true;
    return;
  }
  std::memcpy(out->bytes + out->used, bytes, n);
  out->nul |= bytes[n - 1] == 0;
  out->used += n;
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
  MakeText(e, static_cast<uint16_t>(buffer), std::strlen(S.buffers[buffer]));
  return 0;
}

int PushStoredText(ExprStackEntry* e, uint32_t number, int64_t element) {
  const char* text = VarGetStringElement(number, element);
  return ExprPushString(static_cast<uint16_t>(e - S.stack.data()), text, std::strlen(text));
}

// The value of an element: a number of the current arithmetic, or a text. A sigil asks for the
// element's reference code instead (0 for a system variable, which has none).
int ExprPushVariable(ExprStackEntry* e, uint32_t number, int64_t element, uint8_t sigil_kind) {
  const bool system = number < kFirstScriptVariable;
  if (sigil_kind != 0) {
    SetNumber(e, system ? 0 : MakeReferenceCode(number, static_cast<uint32_t>(element)));
    return 0;
  }
  switch (RecordOf(number)->type) {
    case kVarTypeInt:
      SetNumber(e, system ? SysVarGetInt(number, element) : VarGetIntElement(number, element));
      return 0;
    case kVarTypeFloat:
      SetFraction(e,
                  system ? SysVarGetFloat(number, element) : VarGetFloatElement(number, element));
      return 0;
    case kVarTypeString:
      return system ? PushSystemText(e, number, element) : PushStoredText(e, number, element);
    default:
      SetNumber(e, 0);
      return 0;
  }
}

int8_t PushElement(uint32_t number, int64_t element, uint8_t sigil_kind) {
  ExprStackEntry* e = Push();
  if (!e) return -1;
  return ExprPushVariable(e, number, element, sigil_kind) < 0 ? -1 : 0;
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

}  // namespace

int8_t ExprOpInt8() { return IntegerLiteral<int8_t>(); }
int8_t ExprOpInt16() { return IntegerLiteral<int16_t>(); }
int8_t ExprOpInt32() { return IntegerLiteral<int32_t>(); }
int8_t ExprOpInt64() { return IntegerLiteral<int64_t>(); }

int8_t ExprOpDouble() {
  double value;
  if (!ReadPayload(&value)) return -1;
  ExprStackEntry* e = Push();
  if (!e) return -1;
  SetFraction(e, value);
  return 0;
}

int8_t ExprOpStringLiteral() {
  const uint8_t* p = S.payload;
  const size_t n = S.payload_length;
  if (n < 2) return Damaged();
  const uint8_t delimiter = p[0];
  // Scan first, so a literal without its closing delimiter takes no buffer.
  LiteralText text;
  bool closed = false;
  size_t pos = 1;
  while (pos < n) {
    const uint8_t c = p[pos];
    if (c == delimiter) {
      closed = true;
      break;
    }
    if (IsSjisLeadByte(c) && pos + 1 < n) {
      AppendChar(&text, p + pos, 2);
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
        AppendChar(&text, p + pos + 1, 2);
        pos += 3;
        continue;
      }
      const uint8_t plain = next == 'n' ? '\n' : next == 't' ? '\t' : next;
      AppendChar(&text, &plain, 1);
      pos += 2;
      continue;
    }
    if (c == kExprEscape) break;  // a backslash in the last byte: nothing closes the literal
    AppendChar(&text, &c, 1);
    ++pos;
  }
  if (!closed) return Damaged();
  ExprStackEntry* e = Push();
  if (!e) return -1;
  // A NUL in the literal ends the text, as it ends every text the scripts keep.
  const size_t length = text.nul ? std::strlen(text.bytes) : text.used;
  return ExprPushString(static_cast<uint16_t>(S.depth - 1), text.bytes, length) < 0 ? -1 : 0;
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

int8_t ExprOpCloseSubscript() {
  if (S.level_count == 0) return Damaged();
  const ExprSubscriptLevel level = S.levels[S.level_count - 1];
  if (S.depth <= level.depth) return Damaged();  // the placeholder was consumed
  const int count = S.depth - level.depth - 1;
  if (count > kExprMaxIndices) {
    return IsDereferenceVariable(level.variable) ? Fail(kErrDerefIndexCount) : Damaged();
  }
  --S.level_count;
  S.indices_tail_clear = 0;
  for (int k = 0; k < count; ++k) {
    const ExprStackEntry& e = S.stack[level.depth + 1 + k];
    if (e.text != 0) {
      std::fill(S.indices.begin() + k, S.indices.end(), 0);
      return Fail(kErrTextNumberMixed);
    }
    S.indices[k] = e.i;
  }
  std::fill(S.indices.begin() + count, S.indices.end(), 0);  // indices left out count as 0
  S.indices_tail_clear = count <= 1;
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

}  // namespace qv::expr
