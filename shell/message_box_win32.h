// The Windows message box: task-modal and topmost, made on the thread that owns the game's windows,
// with the keys it takes kept from the game. Installed behind the base's ShowMessageBox.
#pragma once

#include <cstdint>

namespace qv {

int PlatformMessageBox(const char* caption, const char* text, uint32_t style);

}  // namespace qv
