/*
 * Edits and compares byte strings that may hold double-byte characters. The routines that change
 * text advance by SjisCharLength and look only at the first byte of each character, so a second
 * byte that looks like a letter or separator survives.
 */
#include "foundation/sjis_text.h"

#include <cstring>

namespace qv {

namespace {
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

void ToLowerPath(std::string* text) {
  for (size_t i = 0; i < text->size(); i += SjisCharLength(*text, i))
    (*text)[i] = LowerAscii((*text)[i]);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // Must come first, or the subtraction below would wrap around.
  if (suffix.size() > text.size()) return false;
  return EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

void ReplaceCharSjis(std::string* text, char from, char to) {
  for (size_t i = 0; i < text->size(); i += SjisCharLength(*text, i))
    if ((*text)[i] == from) (*text)[i] = to;
}

// With a limit of 2, the bytes 61 83 41 are cut to 61, because the two-byte character would end at
// 3.
void TruncateSjis(std::string* text, size_t max_bytes) {
  if (text->size() <= max_bytes) return;
  size_t pos = 0;
  while (pos < max_bytes) {
    size_t step = SjisCharLength(*text, pos);
    if (pos + step > max_bytes) break;
    pos += step;
  }
  text->resize(pos);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

void CopySjisField(char* field, size_t capacity, std::string_view text) {
  if (capacity == 0) return;
  // Takes one byte more than fits, so that TruncateSjis still sees the second byte of a character
  // straddling the limit and drops it whole.
  std::string cut(text.substr(0, capacity));
  TruncateSjis(&cut, capacity - 1);
  std::memcpy(field, cut.data(), cut.size());
  field[cut.size()] = '\0';
}

std::string FileNamePart(const std::string& path) {
  size_t start = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(path[i]);
    if (IsSjisLeadByte(c)) {
      // Skips the second byte, which may equal a backslash.
      ++i;
    } else if (c == '\\' || c == '/') {
      start = i + 1;
    }
  }
  if (start == std::string::npos || start >= path.size()) return "";
  return path.substr(start);
}

}  // namespace qv
