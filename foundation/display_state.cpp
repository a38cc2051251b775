#include "foundation/display_state.h"

#include "foundation/engine_config.h"
#include "foundation/settings.h"
#include "foundation/startup.h"

namespace qv {

DisplayState gDisplay;

void ResetDisplayState() { gDisplay = DisplayState(); }

int AllocScreenBuffers(int32_t image_width, int32_t image_height, int32_t client_width,
                       int32_t client_height) {
  FrameChoice choice;
  choice.scaling_mode = gSettings.frame_scaling;
  choice.fit_inside = gDisplay.window_maximized && !gDisplay.full_screen_active;
  choice.image_width = image_width;
  choice.image_height = image_height;
  choice.client_width = client_width;
  choice.client_height = client_height;
  choice.screen_width = gSystemCaps.screen_width;
  choice.screen_height = gSystemCaps.screen_height;
  const Size32 frame = ChooseFrameSize(choice);
  if (frame.width == gFrame.width && frame.height == gFrame.height && gFrame.buffer) return 0;
  gFrame.width = frame.width;
  gFrame.height = frame.height;
  return ReallocFrameBuffer();
}

SavedSizes CurrentSizes() {
  return {gDisplay.client_width, gDisplay.client_height, gFrame.width, gFrame.height};
}

void RestoreSizes(const SavedSizes& sizes) {
  gDisplay.client_width = sizes.client_width;
  gDisplay.client_height = sizes.client_height;
  gFrame.width = sizes.frame_width;
  gFrame.height = sizes.frame_height;
}

}  // namespace qv
