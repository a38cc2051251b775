// The headless engine has one monitor of the screen size and no display modes: full screen covers
// that screen with the frame fitted by the scaling mode.
#include "app/display_modes.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/startup.h"
#include "foundation/window.h"

namespace qv {

void EnumMonitors() {
  gDisplay.monitor_table[0] = {0, 0, gSystemCaps.screen_width, gSystemCaps.screen_height};
}

int32_t MainWindowMonitor() {
  EnumMonitors();
  return 0;
}

int SetFullscreenMode(int mode) {
  if ((mode != 0) == (gDisplay.full_screen_active != 0)) return 0;
  const WindowRecord* record = gWindowRecords[0];
  if (mode) {
    gDisplay.full_screen_active = 1;
    gDisplay.saved_full_screen = CurrentSizes();
    AllocScreenBuffers(record->width, record->height, gSystemCaps.screen_width,
                       gSystemCaps.screen_height);
  } else {
    RestoreSizes(gDisplay.saved_full_screen);
    gDisplay.saved_full_screen = SavedSizes();
    ReallocFrameBuffer();
    gDisplay.full_screen_active = 0;
    gDisplay.window_maximized = 0;
  }
  return 1;
}

void LeaveFullScreen() {
  if (gDisplay.full_screen_active) SetFullscreenMode(0);
}

}  // namespace qv
