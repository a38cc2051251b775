// What the evaluator's three files share: the machine (expr_eval.cpp: the state, the stack, the run
// loop and the entries) gives the operators (expr_operators.cpp) and the operands
// (expr_operands.cpp) its stack and text buffers, and fills the opcode table with their handlers.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/error_numbers.h"
#include "script/expr_eval.h"

namespace qv::expr {

// An entry's start: the mode, and where a text result goes (nowhere for the numeric entries).
inline void BeginEvaluation(uint8_t mode, char* output, size_t capacity) {
  gExprEval.mode = mode;
  gExprEval.output = output;
  gExprEval.output_capacity = capacity;
  gExprEval.output_length = 0;
  gExprEval.int_run_left = 0;
}

// A run's start: an empty stack, no subscript, no text buffer taken, and no sigil or whole
// variable met yet (the last variable's number and element stay until a variable is met).
inline void ResetRunState() {
  gExprEval.next_buffer = 1;
  gExprEval.depth = 0;
  gExprEval.level_count = 0;
  gExprEval.index_count = 0;
  gExprEval.indices[0] = 0;
  gExprEval.last.sigil_kind = 0;
  gExprEval.last.whole_variable = 0;
  gExprEval.int_run_left = 0;
}

// Fails the evaluation with an error of the script's own (reported with the script prefix).
int8_t Fail(uint32_t number);
// Byte code the evaluator cannot run: reported with the opcode of the record at fault.
int8_t Damaged();

// Arithmetic is on doubles in the floating modes, except inside a subscript.
bool FloatArithmetic();

inline void SetInt(ExprStackEntry* e, int64_t v) {
  e->i = v;
  e->d = static_cast<double>(v);
  e->text = 0;
}
void SetDouble(ExprStackEntry* e, double v);
// A number of the current arithmetic: integers converted in floating arithmetic.
void SetNumber(ExprStackEntry* e, int64_t v);
// A fraction in the current arithmetic: truncated in integer arithmetic.
void SetFraction(ExprStackEntry* e, double v);
inline void SetTruth(ExprStackEntry* e, bool v) { SetInt(e, v ? 1 : 0); }

// A new entry on top of the stack, or null after reporting an overflow.
ExprStackEntry* Push();
// The two operands of a binary operator: b is popped, a stays to receive the result.
bool PopOperands(ExprStackEntry** a, ExprStackEntry** b);
// The top entry, or null after reporting an empty stack.
ExprStackEntry* Top();

inline const char* TextOf(const ExprStackEntry* e) { return gExprEval.buffers[e->text]; }
// The next free text buffer, allocated on first use and kept for the run. Index, or -1.
int TakeNewBuffer();
inline int TakeBuffer() {
  // A buffer allocated by an earlier run is taken at once.
  const uint16_t index = gExprEval.next_buffer;
  if (index < kExprTextBuffers && gExprEval.buffers[index]) {
    ++gExprEval.next_buffer;
    return index;
  }
  return TakeNewBuffer();
}
inline void MakeText(ExprStackEntry* e, uint16_t buffer, size_t length) {
  e->i = 0;
  e->d = 0.0;
  e->text = buffer;
  e->length = static_cast<uint32_t>(length);
}

// The record's payload as a T, or false after reporting a payload too short for it.
template <typename T>
bool ReadPayload(T* value) {
  if (gExprEval.payload_length < sizeof(T)) {
    Damaged();
    return false;
  }
  std::memcpy(value, gExprEval.payload, sizeof(T));
  return true;
}

// Operators.
int8_t ExprOpNotEqual();
int8_t ExprOpEqual();
int8_t ExprOpLess();
int8_t ExprOpGreater();
int8_t ExprOpLessEqual();
int8_t ExprOpGreaterEqual();
int8_t ExprOpAdd();
int8_t ExprOpSub();
int8_t ExprOpMul();
int8_t ExprOpDiv();
int8_t ExprOpMod();
int8_t ExprOpBitAnd();
int8_t ExprOpBitOr();
int8_t ExprOpBitXor();
int8_t ExprOpLogicalAnd();
int8_t ExprOpLogicalOr();
int8_t ExprOpNegate();
int8_t ExprOpToString();
int8_t ExprOpToNumber();

// Operands.
int8_t ExprOpInt8();
int8_t ExprOpInt16();
int8_t ExprOpInt32();
int8_t ExprOpInt64();
int8_t ExprOpDouble();
int8_t ExprOpStringLiteral();
int8_t ExprOpVariable();
int8_t ExprOpVariableRef();
int8_t ExprOpVariableMark();
int8_t ExprOpCloseSubscript();
// The variable opcodes while variables are switched off: they only mark that one was met.
int8_t ExprOpDisabled();

}  // namespace qv::expr
