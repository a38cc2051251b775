// Expression evaluator: runs the byte code of one argument expression (expr_format.h) on a value
// stack and leaves the result in stack entry 0.
//
// Every stack entry carries an i64, a double and a text-buffer index at once (index 0: the entry
// is a number). Four modes choose the arithmetic and the result: integer arithmetic with an
// integer result, floating arithmetic with a double result, and two text modes that copy a text
// left in entry 0 into the caller's buffer. Inside an open subscript arithmetic is always on
// integers, so indices never pick up fractions. Both numeric slots of an entry are kept in step,
// so a result reads the same whichever slot a caller takes.
//
// Variables are read through the variable table and the system-variable getters. The last variable
// an expression names (number, element, sigil kind, whole-variable flag) is remembered after the
// run, so that a command can treat an argument as an output variable; a sigil in front of a
// variable passes its element by reference, as a reference code.
//
// The byte code comes from a data file, so the evaluator trusts none of it: a record running past
// the expression, a payload too short for its opcode, an unterminated string literal, too deep a
// stack, too many subscript levels or text buffers, or an operator without its operands all stop
// the evaluation with error 900030 instead of touching memory outside the evaluator's records.
//
// Evaluation is synchronous and not re-entrant: one process-wide state, used by the frame thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/expr_format.h"

namespace qv {

// Capacities of the evaluator's records; byte code that would exceed one is error 900030.
inline constexpr int kExprStackEntries = 1024;
inline constexpr int kExprTextBuffers = 1024;  // index 0 means "a number": 1023 texts per run
inline constexpr int kExprSubscriptLevels = 128;
inline constexpr int kExprMaxIndices = 8;  // more indices in one subscript: 900030, or 107020
                                           // for a dereferencing variable
// Room for a number printed by ExprFormatInt / ExprFormatFixed, with the NUL.
inline constexpr size_t kExprNumberTextBytes = 400;

struct ExprStackEntry {
  int64_t i;
  double d;
  uint16_t text;    // text buffer index, 0 for a number
  uint32_t length;  // a text's bytes before its NUL, kept so that no reader counts them again
};

struct ExprSubscriptLevel {
  uint16_t depth;  // stack depth of the placeholder
  uint32_t variable;
  uint8_t sigil_kind;
};

struct ExprLastVariable {
  uint32_t number;
  int64_t element;
  uint8_t sigil_kind;      // 0 plain, 1 '`', 2 '#'
  uint8_t whole_variable;  // named by 'v'
};

struct ExprEvalState {
  uint8_t mode;
  std::array<ExprStackEntry, kExprStackEntries> stack;
  uint16_t depth;
  std::array<char*, kExprTextBuffers> buffers;  // kExprStringBytes each, allocated on first use
  uint16_t next_buffer;
  std::array<ExprSubscriptLevel, kExprSubscriptLevels> levels;
  uint16_t level_count;
  std::array<int64_t, kExprMaxIndices> indices;  // of the last closed subscript
  uint8_t index_count;
  ExprLastVariable last;
  uint8_t declaring;     // set by the declaration commands around their evaluation
  uint8_t variable_met;  // set when a variable opcode ran while variables were switched off
  uint8_t opcode;        // the record being run
  const uint8_t* payload;
  uint16_t payload_length;
  char* output;
  size_t output_capacity;
  int64_t output_length;
  // Set by the compact integer form when it leaves the fields every one of its runs leaves alike
  // (mode, output, counters, payload, the result's text index); cleared by whatever may change
  // one of them, so that the next compact run writes only its own values while it is set.
  uint8_t int_run_left;
  // Set where indices 1 onwards are known to be 0 (left so by a subscript of one index at most),
  // so that a compact run naming one index need not clear them again; cleared where any of them
  // may be written.
  uint8_t indices_tail_clear;
};

extern ExprEvalState gExprEval;

// Opcode handlers: 0 to go on, non-zero when the evaluation fails (the handler has reported,
// except where said otherwise).
using ExprOpHandler = int8_t (*)();
extern std::array<ExprOpHandler, 256> ExprOpTable;

// Fills the opcode table. With variables_enabled 0 the variable opcodes only set variable_met
// and fail (used while a script loads, to resolve constant labels); 1 at start-up.
void RegisterExprOps(int variables_enabled);

// The evaluator table, indexed by family + evaluator type (expr_format.h). Each slot fills the one
// entry of its family's kind.
using ExprIntEntry = int64_t (*)(const uint8_t* expr, size_t length);
using ExprDoubleEntry = double (*)(const uint8_t* expr, size_t length);
using ExprStringEntry = int64_t (*)(char* buffer, size_t capacity, const uint8_t* expr,
                                    size_t length);
struct ExprEvalEntry {
  ExprIntEntry as_int;
  ExprDoubleEntry as_double;
  ExprStringEntry as_string;
};
extern std::array<ExprEvalEntry, kExprEvalSlots> ExprEvalTable;
void RegisterExprEvalEntries();

// Frees the text buffers and restores every field, then fills both tables (tests).
void ResetExprEval();

// The entries. Each sets its mode, clears the output length and runs the expression; the result
// is what stack entry 0 holds afterwards, also after a failure (0 when nothing was pushed).
int64_t ExprEvalInt(const uint8_t* expr, size_t length);         // integer arithmetic
int64_t ExprEvalFloatToInt(const uint8_t* expr, size_t length);  // floating, truncated
double ExprEvalIntAsDouble(const uint8_t* expr, size_t length);  // integer, converted
double ExprEvalDouble(const uint8_t* expr, size_t length);       // floating
// Text modes: the text left in entry 0 goes into buffer (capacity bytes, cut at a character
// boundary, NUL-terminated) and its length is returned; when entry 0 is no text, or the
// evaluation failed, the buffer receives the empty text and 0 is returned.
int64_t ExprEvalString(char* buffer, size_t capacity, const uint8_t* expr, size_t length);
int64_t ExprEvalStringFloat(char* buffer, size_t capacity, const uint8_t* expr, size_t length);

// By an argument record's evaluator type (1..4) through the table; a type outside 1..4 is damaged
// data: error 900030, result 0 or the empty text.
int64_t ExprEvalIntOfType(uint8_t type, const uint8_t* expr, size_t length);    // family 0
double ExprEvalDoubleOfType(uint8_t type, const uint8_t* expr, size_t length);  // family 5
double ExprEvalFloatOfType(uint8_t type, const uint8_t* expr, size_t length);   // family 10
int64_t ExprEvalStringOfType(uint8_t type, char* buffer, size_t capacity, const uint8_t* expr,
                             size_t length);  // family 15
// As ExprEvalStringOfType into a buffer of kExprStringBytes, without the copy: *text points at the
// result where the evaluator left it (NUL-terminated), valid until the next evaluation. Returns
// its length.
size_t ExprEvalStringViewOfType(uint8_t type, const uint8_t* expr, size_t length,
                                const char** text);

// Runs the records in the current mode. 0, or -1 when a handler failed.
int ExprRun(const uint8_t* expr, size_t length);

// Makes stack entry `entry` a text: takes the next free buffer and copies the text (cut to
// kExprStringMaxBytes at a character boundary). 0, or -1: no buffer left (900030, reported), or
// no memory for one (the stop flag is set, nothing shown).
int ExprPushString(uint16_t entry, const char* text, size_t length);

// The last variable named by the last evaluation; the dereferencing system variables replace it
// with the element they read.
inline const ExprLastVariable& ExprGetLastVariable() { return gExprEval.last; }
void ExprSetLastVariable(uint32_t number, int64_t element);
void ExprSetDeclaring(bool declaring);

// Texts and numbers, shared with the variable command's conversions.
//
// Copies at most capacity - 1 bytes of text, never splitting a double-byte character, and adds the
// NUL. Returns the bytes copied. capacity must be at least 1.
size_t CopyTextCutLong(char* buffer, size_t capacity, const char* text, size_t length);
// The bytes CopyTextCut copies, without copying them.
size_t TextCutLength(const char* text, size_t length, size_t capacity);
inline size_t CopyTextCut(char* buffer, size_t capacity, const char* text, size_t length) {
  // A text that fits is copied whole: the walk over its characters only finds where a longer
  // one is cut, so it runs only when there is something to cut.
  if (length >= capacity) return CopyTextCutLong(buffer, capacity, text, length);
  std::memmove(buffer, text, length);
  buffer[length] = '\0';
  return length;
}
// A 64-bit integer in decimal; out holds kExprNumberTextBytes. Returns the length.
size_t ExprFormatInt(int64_t value, char* out);
// A double with six decimals (exact, correctly rounded, the same on every platform; "inf" and
// "nan" for those); out holds kExprNumberTextBytes. Returns the length.
size_t ExprFormatFixed(double value, char* out);
// A text starting with "0x": 1 to 16 hexadecimal digits (the first other character ends them) as an
// unsigned 64-bit number, stored as its two's-complement i64. 0, or -1 (no report) for no digit or
// more than 16.
int ExprParseHexText(const char* text, int64_t* value);
// Whether the whole text is made of digits, '-' and '.' (a '.' makes it fractional). 0, or -1
// after reporting 108210.
int ExprCheckNumberText(const char* text, bool* fractional);
// The leading number of a checked text: an optional '-' and digits (wrapping beyond 64 bits), or a
// decimal fraction (infinite beyond the double range). Anything else reads 0.
int64_t ExprReadIntText(const char* text);
double ExprReadFloatText(const char* text);

}  // namespace qv
