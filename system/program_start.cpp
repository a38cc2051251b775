/*
 * Turns a lookup buffer split by a NUL into one path, within its size.
 */
#include "system/program_start.h"

#include <cstring>

namespace qv {

std::string ProgramTextOf(const char* buffer, size_t size) {
  const char* first = static_cast<const char*>(std::memchr(buffer, '\0', size));
  size_t length = size;
  if (first) {
    const size_t after = static_cast<size_t>(first - buffer) + 1;
    const char* second = static_cast<const char*>(std::memchr(buffer + after, '\0', size - after));
    length = second ? static_cast<size_t>(second - buffer) : size;
  }
  std::string text(buffer, length);
  if (first) text[static_cast<size_t>(first - buffer)] = ' ';
  // Two NULs in a row leave a blank after the text: "a.exe", NUL, NUL is "a.exe " here and becomes
  // "a.exe".
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace qv
