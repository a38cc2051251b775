/*
 * Builds printf-style failure text and passes the caller's code through.
 */
#include "tools/tool_message.h"

#include <cstdarg>
#include <cstdio>

namespace qv {

int FailWith(std::string* error, int code, const char* format, ...) {
  if (error) {
    // Separate from *error, so arguments may point into its old text.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *error = text;
  }
  return code;
}

}  // namespace qv
