/*
 * Tells UTF-8 text from Shift-JIS by strict checks of both encodings. Shift-JIS is tried first,
 * since some byte sequences are valid in both, and a text that passes yields 0. Otherwise the text
 * is walked once as UTF-8, counting lines on the way.
 */
#include "tools/script_compiler/source_encoding.h"

#include <cstdint>

#include "foundation/sjis_text.h"

namespace qv {

namespace {

bool IsSjisTrailByte(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

bool IsValidSjis(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) continue;  // ASCII, half-width kana
    if (!IsSjisLeadByte(c) || i + 1 >= text.size() ||
        !IsSjisTrailByte(static_cast<uint8_t>(text[i + 1])))
      return false;
    ++i;
  }
  return true;
}

// The length of the UTF-8 character at pos (2..4), or 0 when its bytes are not one.
size_t Utf8CharLength(std::string_view text, size_t pos) {
  const uint8_t c = static_cast<uint8_t>(text[pos]);
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // no overlong forms
    if (c == 0xED) high = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    // F0 90 80 80 is U+10000, the first character that needs four bytes; F4 8F BF BF is U+10FFFF,
    // the last there is.
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (pos + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t b = static_cast<uint8_t>(text[pos + k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

}  // namespace

size_t Utf8LookingLine(std::string_view text) {
  if (IsValidSjis(text)) return 0;
  size_t line = 1, first_line = 0;
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    const size_t length = Utf8CharLength(text, i);
    // One bad sequence rejects the whole text, even when first_line is already set: the walk must
    // reach the end before a line is reported.
    if (length == 0) return 0;
    if (first_line == 0) first_line = line;
    i += length;
  }
  return first_line;
}

}  // namespace qv
