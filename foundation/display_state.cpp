/*
 * Gathers and writes the main window's image, client and frame sizes, which live in window record
 * 0, gDisplay and gFrame. AllocScreenBuffers combines them with the settings and the screen size,
 * lets ChooseFrameSize pick the frame, stores the result and then renews the buffer if needed.
 * CurrentSizes and RestoreSizes carry just the client and frame sizes across a mode change.
 */
#include "foundation/display_state.h"

#include "foundation/engine_config.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/window.h"

namespace qv {

DisplayState gDisplay;

void ResetDisplayState() { gDisplay = DisplayState(); }

MainWindowSize CurrentMainWindowSize() {
  MainWindowSize size;
  if (const WindowRecord* main = gWindowRecords[0]) size.image = {main->width, main->height};
  size.client = {gDisplay.client_width, gDisplay.client_height};
  size.frame = {gFrame.width, gFrame.height};
  return size;
}

void SetMainWindowSize(const MainWindowSize& size) {
  if (WindowRecord* main = gWindowRecords[0]) {
    main->width = size.image.width;
    main->height = size.image.height;
  }
  gDisplay.client_width = size.client.width;
  gDisplay.client_height = size.client.height;
  gFrame.width = size.frame.width;
  gFrame.height = size.frame.height;
}

int AllocScreenBuffers(int32_t image_width, int32_t image_height, int32_t client_width,
                       int32_t client_height) {
  FrameChoice choice;
  choice.scaling_mode = gSettings.frame_scaling;
  // Full screen takes precedence: while it is active, a maximised window follows the scaling mode
  // again.
  choice.fit_inside = gDisplay.window_maximized && !gDisplay.full_screen_active;
  choice.image_width = image_width;
  choice.image_height = image_height;
  choice.client_width = client_width;
  choice.client_height = client_height;
  choice.screen_width = gSystemCaps.screen_width;
  choice.screen_height = gSystemCaps.screen_height;
  const Size32 frame = ChooseFrameSize(choice);
  // Must be worked out before SetMainWindowSize overwrites gFrame's size, or the comparison would
  // match every time and a changed frame would keep its old buffer. ReallocFrameBuffer in turn
  // reads the new size from gFrame, so it comes last.
  const bool kept = frame == Size32{gFrame.width, gFrame.height} && gFrame.buffer;
  SetMainWindowSize({{image_width, image_height}, {client_width, client_height}, frame});
  return kept ? 0 : ReallocFrameBuffer();
}

SavedSizes CurrentSizes() {
  return {gDisplay.client_width, gDisplay.client_height, gFrame.width, gFrame.height};
}

void RestoreSizes(const SavedSizes& sizes) {
  // Starting from the current sizes lets the image be written back unchanged.
  MainWindowSize size = CurrentMainWindowSize();
  size.client = {sizes.client_width, sizes.client_height};
  size.frame = {sizes.frame_width, sizes.frame_height};
  SetMainWindowSize(size);
}

}  // namespace qv
