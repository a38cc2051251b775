// The evaluator's machine: its state, the stack and the text buffers, the run loop over the
// records, and the entries by mode and evaluator type. The operators, the operands, and the texts
// and numbers live in the files beside it.
#include "script/expr_eval.h"

#include <cstring>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "script/command_table.h"
#include "script/expr_eval_internal.h"
#include "script/variables.h"

namespace qv {

// Runs the byte code of one expression on a single shared state and hands back what stack entry 0
// holds. An entry point chooses the arithmetic through BeginEvaluation, then ExprRun cuts the code
// into records and calls one handler per opcode through ExprOpTable; a non-zero return ends the
// walk. The OfType entries choose the entry point from ExprEvalTable by family and type. Both
// tables must be filled before the first evaluation, and a pointer into the stack or a text buffer
// is good only until the next one.
ExprEvalState gExprEval;
std::array<ExprOpHandler, 256> ExprOpTable;
std::array<ExprEvalEntry, kExprEvalSlots> ExprEvalTable;

namespace {
ExprEvalState& S = gExprEval;
}  // namespace

namespace expr {

// Returning -1 lets a handler report and stop the run in one statement.
int8_t Fail(uint32_t number) {
  ReportScriptError(number, true);
  return -1;
}

// The report carries S.opcode, which ExprRun sets before it checks a record, so even a cut-off
// record is named by its own opcode.
int8_t Damaged() {
  ReportScriptErrorF(kErrDamagedExpression, true, {static_cast<int>(S.opcode)});
  return -1;
}

// Asked anew for every number stored, so in a floating mode the same value is kept as a double
// outside a subscript and as an integer inside one.
bool FloatArithmetic() {
  return (S.mode == kExprModeFloat || S.mode == kExprModeStringFloat) && S.level_count == 0;
}

// Fills both slots, so 2.75 leaves d at 2.75 and i at 2. Clearing text turns the entry back into a
// number; length keeps its old value and means something only while text is non-zero.
void SetDouble(ExprStackEntry* e, double v) {
  e->d = v;
  e->i = TruncateToInt64(v);
  e->text = 0;
}
// Under floating arithmetic the integer passes through a double, so beyond 2^53 both slots hold
// the rounded value: 9007199254740993 is stored as 9007199254740992.
void SetNumber(ExprStackEntry* e, int64_t v) {
  if (FloatArithmetic()) {
    SetDouble(e, static_cast<double>(v));
  } else {
    SetInt(e, v);
  }
}

// Under integer arithmetic the fraction is dropped before storing, so 2.75 enters as 2 and later
// operators work on 2.
void SetFraction(ExprStackEntry* e, double v) {
  if (FloatArithmetic()) {
    SetDouble(e, v);
  } else {
    SetInt(e, TruncateToInt64(v));
  }
}

ExprStackEntry* Push() {
  if (S.depth >= kExprStackEntries) {
    Damaged();
    return nullptr;
  }
  // Popping only lowers depth, so a reused slot still holds its old values; without the clearing,
  // a stale text index would make a new number look like a text.
  ExprStackEntry* e = &S.stack[S.depth++];
  *e = ExprStackEntry{};
  return e;
}

// Takes one entry off and leaves the left operand as the new top. With depth 3, depth becomes 2, b
// is entry 2 and a is entry 1. Since b is already off the stack, it must be read before the next
// Push clears it.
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

int TakeNewBuffer() {
  if (S.next_buffer >= kExprTextBuffers) {
    Damaged();
    return -1;
  }
  const uint16_t index = S.next_buffer;
  // Buffers stay allocated between runs, so only the first use of an index costs an allocation.
  if (!S.buffers[index]) {
    S.buffers[index] = static_cast<char*>(AllocZeroed(kExprStringBytes));
    if (!S.buffers[index]) {
      // No message: the program cannot go on without memory, and the dialog needs some.
      StopFlag.store(1, std::memory_order_release);
      return -1;
    }
  }
  // Advanced only once the buffer exists, so a failed allocation does not use up the index.
  ++S.next_buffer;
  return index;
}

}  // namespace expr

using namespace expr;

namespace {

int8_t ExprOpInvalid() { return Damaged(); }

void WriteOutput() {
  // With no output buffer the text simply stays in the evaluator. A capacity of 0 has no room even
  // for the NUL.
  if (!S.output || S.output_capacity == 0) return;
  if (S.depth > 0 && S.stack[0].text != 0) {
    S.output_length = static_cast<int64_t>(
        CopyTextCut(S.output, S.output_capacity, TextOf(&S.stack[0]), S.stack[0].length));
  } else {
    S.output[0] = '\0';
  }
}

int64_t RunString(uint8_t mode, char* buffer, size_t capacity, const uint8_t* expr, size_t length) {
  BeginEvaluation(mode, buffer, capacity);
  // ExprRun writes the output only after a successful run, so the empty text has to be in place
  // beforehand for a failing one.
  if (capacity > 0) buffer[0] = '\0';
  ExprRun(expr, length);
  // The buffer belongs to the caller and may not outlive this call, so the shared state must not
  // keep pointing at it.
  S.output = nullptr;
  return S.output_length;
}

// Guards the table lookup: type 6 in the integer family would reach slot 6, which belongs to the
// double family and has no as_int entry to call.
bool ValidType(uint8_t type) {
  if (type >= kExprTypeMin && type <= kExprTypeMax) return true;
  ReportScriptErrorF(kErrDamagedExpression, true, {static_cast<int>(type)});
  return false;
}

}  // namespace

// Starts from a table full of ExprOpInvalid, so an opcode without a handler is reported as
// damaged. Only the three variable opcodes depend on the argument; after a call with 0, another
// with 1 is needed before variables can be read again.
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
    // Odd types (1 and 3) calculate on integers, even ones (2 and 4) on doubles; the float family
    // below ignores this and always uses doubles.
    const bool odd = (t & 1) != 0;
    ExprEvalTable[kExprFamilyInt + t].as_int = odd ? ExprEvalInt : ExprEvalFloatToInt;
    ExprEvalTable[kExprFamilyDouble + t].as_double = odd ? ExprEvalIntAsDouble : ExprEvalDouble;
    ExprEvalTable[kExprFamilyFloat + t].as_double = ExprEvalDouble;
    // Texts do not follow the odd and even rule: types 1 to 3 use integer arithmetic and only type
    // 4 uses floating.
    ExprEvalTable[kExprFamilyString + t].as_string =
        t == kExprTypeMax ? ExprEvalStringFloat : ExprEvalString;
  }
}

void ResetExprEval() {
  // The buffers go first, because the assignment after the loop wipes the pointers to them.
  for (char*& buffer : gExprEval.buffers) {
    FreeMemory(buffer);
    buffer = nullptr;
  }
  gExprEval = ExprEvalState{};
  RegisterExprOps(1);
  RegisterExprEvalEntries();
}

// The caller sets the mode first through BeginEvaluation. An empty expression succeeds and leaves
// the number 0.
int ExprRun(const uint8_t* expr, size_t length) {
  ResetRunState();
  // An expression that pushes nothing reads 0, not what the previous evaluation left.
  S.stack[0] = ExprStackEntry{};

  size_t pos = 0;
  int result = 0;
  while (pos < length) {
    S.opcode = expr[pos];
    // Comparing with the bytes left, rather than adding to pos, cannot wrap, since pos is below
    // length here.
    if (length - pos < kExprRecordHeaderBytes) {
      Damaged();
      result = -1;
      break;
    }
    // The length is stored low byte first: bytes 0x02 0x01 mean 258.
    const size_t payload_length = expr[pos + 1] | (expr[pos + 2] << 8);
    // A payload ending exactly at the end of the expression is accepted: with 8 bytes left after
    // the header, 8 passes and 9 fails.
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
  // The payload points into the caller's byte code, which need not stay alive after the run.
  S.payload = nullptr;
  S.payload_length = 0;
  if (result == 0 && (S.mode == kExprModeString || S.mode == kExprModeStringFloat)) {
    WriteOutput();
  }
  return result;
}

int64_t ExprEvalInt(const uint8_t* expr, size_t length) {
  BeginEvaluation(kExprModeInt, nullptr, 0);
  ExprRun(expr, length);
  return S.stack[0].i;
}

int64_t ExprEvalFloatToInt(const uint8_t* expr, size_t length) {
  BeginEvaluation(kExprModeFloat, nullptr, 0);
  ExprRun(expr, length);
  return TruncateToInt64(S.stack[0].d);
}

// The conversion comes after the integer run, so the result never has a fraction.
double ExprEvalIntAsDouble(const uint8_t* expr, size_t length) {
  BeginEvaluation(kExprModeInt, nullptr, 0);
  ExprRun(expr, length);
  return static_cast<double>(S.stack[0].i);
}

double ExprEvalDouble(const uint8_t* expr, size_t length) {
  BeginEvaluation(kExprModeFloat, nullptr, 0);
  ExprRun(expr, length);
  return S.stack[0].d;
}

int64_t ExprEvalString(char* buffer, size_t capacity, const uint8_t* expr, size_t length) {
  return RunString(kExprModeString, buffer, capacity, expr, length);
}

int64_t ExprEvalStringFloat(char* buffer, size_t capacity, const uint8_t* expr, size_t length) {
  return RunString(kExprModeStringFloat, buffer, capacity, expr, length);
}

// With a bad type nothing is run, so the state is not reset for this expression.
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

size_t ExprEvalStringViewOfType(uint8_t type, const uint8_t* expr, size_t length,
                                const char** text) {
  *text = "";
  if (!ValidType(type)) return 0;
  // The table slot decides, not the type, so an entry replaced in the table is still the one used.
  const ExprStringEntry entry = ExprEvalTable[kExprFamilyString + type].as_string;
  if (entry != ExprEvalString && entry != ExprEvalStringFloat) {
    // An entry of the tests' own: it only writes into a buffer.
    static char copy[kExprStringBytes];
    const int64_t copied = entry(copy, sizeof copy, expr, length);
    *text = copy;
    return static_cast<size_t>(copied);
  }
  // The evaluator's buffers hold at most what the caller's buffer would: nothing is cut.
  BeginEvaluation(entry == ExprEvalString ? kExprModeString : kExprModeStringFloat, nullptr, 0);
  // A failure, an empty stack or a number all give the empty text set at the top.
  if (ExprRun(expr, length) != 0 || S.depth == 0 || S.stack[0].text == 0) return 0;
  *text = TextOf(&S.stack[0]);
  return S.stack[0].length;
}

// Overwrites the given entry without changing depth, so the caller must have pushed it already if
// it is to count as an operand.
int ExprPushString(uint16_t entry, const char* text, size_t length) {
  if (entry >= kExprStackEntries) return Damaged();
  const int buffer = TakeBuffer();
  if (buffer < 0) return -1;
  // The text may be cut here, so the entry records the copied length and not the one passed in.
  const size_t copied = CopyTextCut(S.buffers[buffer], kExprStringBytes, text, length);
  MakeText(&S.stack[entry], static_cast<uint16_t>(buffer), copied);
  return 0;
}

// Replaces only the number and element; the sigil kind and whole-variable flag stay as they were.
void ExprSetLastVariable(uint32_t number, int64_t element) {
  S.last.number = number;
  S.last.element = element;
}

void ExprSetDeclaring(bool declaring) { S.declaring = declaring ? 1 : 0; }

}  // namespace qv
