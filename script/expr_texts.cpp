// Texts and numbers of the evaluator, shared with the variable command's conversions: cutting a
// text at a character boundary, printing numbers, and reading the number a text holds.
#include <charconv>
#include <cstring>

#include "foundation/sjis_text.h"
#include "script/expr_eval.h"
#include "script/expr_eval_internal.h"

namespace qv {

// Turns numbers into text and text into numbers, and shortens Shift-JIS text to fit a buffer. The
// cut length is found by walking whole characters, so a two-byte one is kept or dropped as a unit,
// and one byte of the capacity stays free for the terminator that the copy adds. No state is
// shared between the functions: the character check converts nothing, and the integer reader stops
// at the first character that is not a digit without reporting it.
size_t TextCutLength(const char* text, size_t length, size_t capacity) {
  if (length < capacity) return length;
  size_t used = 0;
  while (used < length) {
    const size_t step =
        IsSjisLeadByte(static_cast<uint8_t>(text[used])) && used + 1 < length ? 2 : 1;
    if (used + step > capacity - 1) break;
    used += step;
  }
  return used;
}

size_t CopyTextCutLong(char* buffer, size_t capacity, const char* text, size_t length) {
  const size_t used = TextCutLength(text, length, capacity);
  // memmove allows the text to overlap the buffer, as when a text is shortened in place.
  std::memmove(buffer, text, used);
  buffer[used] = '\0';
  return used;
}

size_t ExprFormatInt(int64_t value, char* out) {
  // to_chars writes no terminator, so one byte of the room is held back for it.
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

// Needs a lower-case 0x prefix, then reads digits of either case up to the first other character:
// 0x1Fg gives 31. Sixteen digits fill the 64 bits, so 0xFFFFFFFFFFFFFFFF gives -1; leading zeros
// count towards the sixteen.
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
      return expr::Fail(kErrNotANumber);
    }
  }
  return 0;
}

int64_t ExprReadIntText(const char* text) {
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  // Unsigned arithmetic wraps instead of overflowing, so -9223372036854775808 is read exactly
  // although its magnitude, 2^63, does not fit a signed integer.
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
