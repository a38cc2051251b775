#include <windows.h>

#include "foundation/message_box.h"

namespace qv {

int PlatformMessageBox(const char* caption, const char* text, uint32_t style) {
  // Boxes are task-modal and topmost so they cannot hide behind a borderless game window. No
  // caption gives the system's default one ("Error").
  return MessageBoxA(nullptr, text ? text : "", caption,
                     static_cast<UINT>(style) | MB_TASKMODAL | MB_TOPMOST);
}

}  // namespace qv
