// Whether the main window is in full screen or maximised. The display-mode and sizing handlers set
// these; the window procedure and presentation read them (both centre the picture in a larger
// client area).
#pragma once

#include <cstdint>

namespace qv {

struct DisplayState {
  uint8_t full_screen_active = 0;  // FullScreenActive
  uint8_t window_maximized = 0;    // WindowMaximized
  // ClientWidth, ClientHeight: the main window's client size as the engine tracks it (the
  // configured size at start-up, the display size in full screen, the client while maximised).
  int32_t client_width = 0;
  int32_t client_height = 0;
  int32_t display_device_index = 0;  // DisplayDeviceIndex: the display device of the main window
};

extern DisplayState gDisplay;
void ResetDisplayState();

}  // namespace qv
