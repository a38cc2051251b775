// The main window's display state: full screen or maximised, the client and frame sizes the engine
// tracks, the monitors found, and the sizes saved while full screen or maximised last. The
// display-mode and sizing handlers set it; the window procedure and presentation read it (both
// centre the picture in a larger client area). The monitor's own size is gSystemCaps'
// screen_width and screen_height.
//
// The main window's size is one fact seen three ways: the picture the game draws (window 0's
// width and height), the client area the engine tracks (gDisplay's client size) and the CPU frame
// the picture is drawn into (gFrame's size). Windowed and unscaled the three agree; full screen,
// maximised or scaled they differ as the sizing rules derive one from the others. The three are
// written together by SetMainWindowSize alone, so that none can drift from the others; everything
// else reads them where it finds them. The configured size (gEngineConfig) is the start-up size
// only: it is not changed by sizing.
#pragma once

#include <cstdint>

#include "foundation/display_sizing.h"

namespace qv {

// The main window's size (see above).
struct MainWindowSize {
  Size32 image;   // window 0's picture; kept as it is while window 0 has no record
  Size32 client;  // the client area the engine tracks
  Size32 frame;   // the CPU frame
};

MainWindowSize CurrentMainWindowSize();
// The one writer of the main window's size. The frame buffer is left as it is: the caller
// reallocates or grows it to the new frame.
void SetMainWindowSize(const MainWindowSize& size);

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

// Sets the main window's size to an image shown in a client of the given size with the frame
// chosen for them (by the scaling mode of the settings; a maximised window always fits the image
// inside) and reallocates the frame buffer when the frame changed. Returns -1 after a fatal
// report (too large, no memory).
int AllocScreenBuffers(int32_t image_width, int32_t image_height, int32_t client_width,
                       int32_t client_height);

SavedSizes CurrentSizes();
// Puts saved sizes back as the tracked client and frame sizes; the image stays.
void RestoreSizes(const SavedSizes& sizes);

}  // namespace qv
