// Headless twin of the Windows layer for the native build: no window, no dialogs. Modal UI is
// written to stderr and answered with its default, as the headless log does on Windows.
#include <cstdio>

#include "foundation/message_box.h"

namespace qv {

int PlatformMessageBox(const char* caption, const char* text, uint32_t style) {
  std::fprintf(stderr, "[msgbox] %s: %s\n", caption ? caption : "", text ? text : "");
  return DefaultMessageBoxAnswer(style);
}

}  // namespace qv

#include "foundation/error_report.h"

namespace qv {

void PlatformShowErrorDialog(const char* caption, const std::string& text) {
  std::fprintf(stderr, "[error dialog] %s: %s\n", caption ? caption : "", text.c_str());
}

}  // namespace qv
