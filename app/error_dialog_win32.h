// The Windows error dialog: the text, Exit, and in debug mode an Edit button. Made on the thread
// that owns the game's windows; installed behind the base's error reports.
#pragma once

#include <string>

namespace qv {

void ShowErrorDialog(const char* caption, const std::string& text);

}  // namespace qv
