// Whether the main window is in full screen or maximised. The display-mode and sizing handlers set
// these; the window procedure and presentation read them (both centre the picture in a larger
// client area).
#pragma once

#include <cstdint>

namespace qv {

struct DisplayState {
  uint8_t full_screen_active = 0;  // FullScreenActive
  uint8_t window_maximized = 0;    // WindowMaximized
};

extern DisplayState gDisplay;

}  // namespace qv
