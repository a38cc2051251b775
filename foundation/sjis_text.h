// Shift-JIS byte strings: every routine steps over the second byte of a double-byte character,
// whose value may equal '\', '|' or an ASCII letter, so that it is never taken for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// True for a Shift-JIS lead byte.
inline bool IsSjisLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Bytes of the character at pos: 2 for a complete double-byte character, else 1.
inline size_t SjisCharLength(std::string_view text, size_t pos) {
  return IsSjisLeadByte(static_cast<uint8_t>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// 'A'-'Z' to lower case; double-byte characters untouched.
void ToLowerPath(std::string* text);
// True when text ends with suffix, ASCII letters compared without regard to case.
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
// Replaces a single-byte character everywhere; double-byte characters untouched.
void ReplaceCharSjis(std::string* text, char from, char to);
// Cuts to at most max_bytes without splitting a double-byte character.
void TruncateSjis(std::string* text, size_t max_bytes);
// Copies text into a field of capacity bytes (NUL included), cut at a character boundary.
void CopySjisField(char* field, size_t capacity, std::string_view text);
// ASCII case-insensitive equality (the comparison of file names and switches).
bool EqualsNoCase(std::string_view a, std::string_view b);
// The part after the last '\' or '/', Shift-JIS aware; empty when there is no separator or the
// path ends with one.
std::string FileNamePart(const std::string& path);

}  // namespace qv
