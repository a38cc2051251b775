// The main window's display state: full screen or maximised, the client and frame sizes the engine
// tracks, the monitors found, and the sizes saved while full screen or maximised last. The
// display-mode and sizing handlers set it; the window procedure and presentation read it (both
// centre the picture in a larger client area). The monitor's own size is gSystemCaps'
// screen_width and screen_height.
#pragma once

#include <cstdint>

#include "foundation/display_sizing.h"

namespace qv {

// ClientWidth, ClientHeight, FrameWidth, FrameHeight kept aside while full screen or maximised.
struct SavedSizes {
  int32_t client_width = 0, client_height = 0, frame_width = 0, frame_height = 0;
};

struct DisplayState {
  uint8_t full_screen_active = 0;  // FullScreenActive
  uint8_t window_maximized = 0;    // WindowMaximized
  // ClientWidth, ClientHeight: the main window's client size as the engine tracks it (the
  // configured size at start-up, the display size in full screen, the client while maximised).
  int32_t client_width = 0;
  int32_t client_height = 0;
  int32_t display_device_index = 0;  // DisplayDeviceIndex: the display device of the main window
  int32_t full_screen_colour_depth = 0;  // FullScreenColourDepth: a full-screen mode must have it
  MonitorRect monitor_table[kMonitorTableEntries] = {};  // MonitorTable, in enumeration order
  SavedSizes saved_full_screen;
  SavedSizes saved_maximize;
  // The frame's extra width and height saved before the sizing frame is added or removed
  // (FrameChangeExtra); FrameToggled makes the next WM_SIZE keep the client where it was.
  int32_t frame_change_extra_x = 0, frame_change_extra_y = 0;
  uint8_t frame_toggled = 0;
  uint8_t restore_pending = 0;  // RestorePending: the next WM_WINDOWPOSCHANGED puts sizes back
};

extern DisplayState gDisplay;
void ResetDisplayState();

// Chooses the frame size for an image shown in a client of the given size (by the scaling mode of
// the settings; a maximised window always fits the image inside) and reallocates the frame buffer
// when the size changed. Returns -1 after a fatal report (too large, no memory).
int AllocScreenBuffers(int32_t image_width, int32_t image_height, int32_t client_width,
                       int32_t client_height);

SavedSizes CurrentSizes();
// Puts saved sizes back as the tracked client and frame sizes.
void RestoreSizes(const SavedSizes& sizes);

}  // namespace qv
