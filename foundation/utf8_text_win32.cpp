/*
 * Converts in two steps through UTF-16, measuring each result before filling a buffer of that
 * size.
 */
#include <windows.h>

#include "foundation/utf8_text.h"

namespace qv {

// Code page 932 to UTF-16, then UTF-16 to UTF-8.
std::string SjisToUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // A null output buffer only asks for the size. With an explicit length no terminating NUL is
  // counted: the bytes 82 A0 give one unit, then three UTF-8 bytes.
  const int units = MultiByteToWideChar(932, 0, text.data(), length, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(932, 0, text.data(), length, wide.data(), units);
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace qv
