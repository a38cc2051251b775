// Expression byte code: the format shared by the compiled-script writer and the evaluator, so the
// two cannot drift.
//
// Every argument of a compiled instruction is an expression: a run of records back to back in the
// script's expression pool, whose total size is the argument's expression length. A record is
//
//   u8 opcode | u16 payload length L (little-endian) | L payload bytes
//
// The evaluator always steps over a record by 3 + L, whatever its opcode reads; the payload forms
// below are the least each opcode needs (a longer payload is allowed, its tail is ignored; a
// shorter one is damaged byte code). All numbers are little-endian; doubles are IEEE binary64.
//
// The byte code is postfix: literals and variables push a value, operators pop their operands and
// push the result. A subscripted variable is 'V' (opens the subscript, pushes a placeholder), the
// index expressions, then ')' (closes it and leaves the element's value in the placeholder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr size_t kExprRecordHeaderBytes = 3;  // opcode and payload length
inline constexpr size_t kExprMaxPayloadBytes = 0xFFFF;

// Opcodes. The character is the code stored in the record.
enum ExprOpcode : uint8_t {
  kExprNotEqual = '!',        // a b -> a != b
  kExprMod = '%',             // a b -> a mod b
  kExprLogicalAnd = '&',      // a b -> a != 0 and b != 0
  kExprCloseSubscript = ')',  // closes the innermost subscript opened by 'V'
  kExprMul = '*',             // a b -> a * b
  kExprAdd = '+',             // a b -> a + b, or the concatenation of two texts
  kExprNoOp = ',',            // nothing
  kExprSub = '-',             // a b -> a - b
  kExprDiv = '/',             // a b -> a / b
  kExprLess = '<',            // a b -> a < b
  kExprEqual = '=',           // a b -> a == b (texts compared byte for byte)
  kExprGreater = '>',         // a b -> a > b
  kExprBitAnd = 'A',          // a b -> a & b
  kExprInt8 = 'B',            // payload i8
  kExprDouble = 'F',          // payload double (8 bytes)
  kExprVariable = 'H',        // payload sigil, u16 variable number: pushes element 0
  kExprInt32 = 'I',           // payload i32
  kExprInt64 = 'L',           // payload i64
  kExprStringLiteral = 'M',   // payload delimiter, text, delimiter
  kExprBitOr = 'O',           // a b -> a | b
  kExprNegate = 'R',          // a -> -a
  kExprLessEqual = 'S',       // a b -> a <= b
  kExprVariableRef = 'V',     // payload sigil, u16 variable number: opens a subscript
  kExprInt16 = 'W',           // payload i16
  kExprGreaterEqual = 'Z',    // a b -> a >= b
  kExprBitXor = '^',          // a b -> a ^ b
  kExprToNumber = 'i',        // text -> number
  kExprToString = 's',        // number -> text
  kExprVariableMark = 'v',    // payload sigil, u16 variable number: the whole variable
  kExprLogicalOr = '|',       // a b -> a != 0 or b != 0
};

// Least payload bytes of the fixed forms.
inline constexpr size_t kExprInt8Payload = 1;
inline constexpr size_t kExprInt16Payload = 2;
inline constexpr size_t kExprInt32Payload = 4;
inline constexpr size_t kExprInt64Payload = 8;
inline constexpr size_t kExprDoublePayload = 8;
inline constexpr size_t kExprVariablePayload = 3;  // 'H', 'V', 'v': sigil byte, u16 number

// The sigil byte in front of a variable number. A sigil passes the variable's element by
// reference: its value is then the reference code, not the element's value.
inline constexpr uint8_t kExprSigilPlain = 0;       // any byte other than the two below
inline constexpr uint8_t kExprSigilBacktick = '`';  // sigil kind 1
inline constexpr uint8_t kExprSigilHash = '#';      // sigil kind 2

inline uint8_t ExprSigilKind(uint8_t sigil_byte) {
  return sigil_byte == kExprSigilBacktick ? 1 : sigil_byte == kExprSigilHash ? 2 : 0;
}

// A reference code names one element of a variable: the variable number in the high 32 bits, the
// element index in the low 32 bits.
inline int64_t MakeReferenceCode(uint32_t variable, uint32_t element) {
  return static_cast<int64_t>((static_cast<uint64_t>(variable) << 32) | element);
}

// String literal 'M': the first payload byte is the delimiter; the text runs to the next byte equal
// to the delimiter that is not the second byte of a Shift-JIS double-byte character. Inside the
// text a backslash escapes the next character: "\\" is a backslash, "\n" a line feed, "\t" a tab,
// a backslash before anything else is dropped and the character taken as it stands. A delimiter
// byte can never be escaped (it always ends the text), so a writer picks a delimiter that does not
// occur as a single-byte character of the text. Values hold at most kExprStringMaxBytes bytes.
inline constexpr uint8_t kExprEscape = '\\';

// Evaluator types 1..4 of an argument record, and the families of the evaluator table: the slot
// of an evaluation is family + type. Odd types use integer arithmetic in the integer-result and
// double-result families; the floating family always uses floating arithmetic; in the string
// family type 4 uses floating arithmetic, 1..3 integer arithmetic.
inline constexpr uint8_t kExprTypeMin = 1;
inline constexpr uint8_t kExprTypeMax = 4;
inline constexpr int kExprFamilyInt = 0;      // result i64
inline constexpr int kExprFamilyDouble = 5;   // result double
inline constexpr int kExprFamilyFloat = 10;   // result double, floating arithmetic
inline constexpr int kExprFamilyString = 15;  // result text
inline constexpr int kExprEvalSlots = 20;     // slots 0, 5, 10, 15 stay empty

// Evaluation modes.
inline constexpr uint8_t kExprModeInt = 1;          // integer arithmetic, i64 result
inline constexpr uint8_t kExprModeFloat = 2;        // floating arithmetic, double result
inline constexpr uint8_t kExprModeString = 3;       // text result, integer arithmetic
inline constexpr uint8_t kExprModeStringFloat = 4;  // text result, floating arithmetic

// Longest text value (its buffer holds a NUL more).
inline constexpr size_t kExprStringBytes = 4096;
inline constexpr size_t kExprStringMaxBytes = kExprStringBytes - 1;

// Writer helpers, for the compiled-script writer and tests.
inline void AppendExprRecord(std::vector<uint8_t>* out, uint8_t opcode, const void* payload,
                             size_t payload_length) {
  out->push_back(opcode);
  out->push_back(static_cast<uint8_t>(payload_length));
  out->push_back(static_cast<uint8_t>(payload_length >> 8));
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  out->insert(out->end(), p, p + payload_length);
}

inline void AppendExprOp(std::vector<uint8_t>* out, uint8_t opcode) {
  AppendExprRecord(out, opcode, nullptr, 0);
}

// Little-endian payload of an integer or double literal ('B', 'W', 'I', 'L', 'F').
template <typename T>
inline void AppendExprLiteral(std::vector<uint8_t>* out, uint8_t opcode, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));  // the engine's targets are little-endian
  AppendExprRecord(out, opcode, bytes, sizeof(T));
}

inline void AppendExprVariable(std::vector<uint8_t>* out, uint8_t opcode, uint16_t number,
                               uint8_t sigil = kExprSigilPlain) {
  const uint8_t payload[3] = {sigil, static_cast<uint8_t>(number),
                              static_cast<uint8_t>(number >> 8)};
  AppendExprRecord(out, opcode, payload, sizeof payload);
}

// A string literal of the text's bytes as they stand (already escaped as the writer wants),
// between two delimiters.
inline void AppendExprStringLiteral(std::vector<uint8_t>* out, std::string_view escaped_text,
                                    uint8_t delimiter = '"') {
  std::vector<uint8_t> payload;
  payload.push_back(delimiter);
  payload.insert(payload.end(), escaped_text.begin(), escaped_text.end());
  payload.push_back(delimiter);
  AppendExprRecord(out, kExprStringLiteral, payload.data(), payload.size());
}

}  // namespace qv
