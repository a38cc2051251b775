// Headless twin of the Flash host's verbs: no window and no control exist; gHeadlessFlash says
// what they answer and counts what was done to them.
#include "media/flash_host.h"

namespace qv {

HeadlessFlash gHeadlessFlash;

namespace {

// Stands for the one window and the one control there can be.
int gHostWindow;

}  // namespace

void* CreateFlashHostWindow(const FlashRect& rect) {
  if (gHeadlessFlash.window_fails) return nullptr;
  ++gHeadlessFlash.windows_made;
  gHeadlessFlash.last_move = rect;
  return &gHostWindow;
}

void DestroyFlashHostWindow(void*) { ++gHeadlessFlash.windows_destroyed; }

void MoveFlashHostWindow(void*, const FlashRect& rect) { gHeadlessFlash.last_move = rect; }

int32_t CreateFlashControl(void*, const std::string& path) {
  if (!gHeadlessFlash.control_available) return 0;
  ++gHeadlessFlash.controls_made;
  gHeadlessFlash.last_path = path;
  gFlash.control = &gHeadlessFlash;
  ++gFlash.references;
  return gHeadlessFlash.total_frames;
}

void ReleaseFlashInterface(void*) { ++gHeadlessFlash.controls_released; }

bool FlashPlaying(void*, bool* playing) {
  *playing = gHeadlessFlash.playing;
  return true;
}

bool FlashCurrentFrame(void*, int32_t* frame) {
  if (gHeadlessFlash.frame_answers) *frame = gHeadlessFlash.current_frame;
  return gHeadlessFlash.frame_answers;
}

bool FlashVariableText(void*, const std::string& name, std::string* text) {
  const auto it = gHeadlessFlash.variables.find(name);
  if (it == gHeadlessFlash.variables.end()) return false;
  *text = it->second;
  return true;
}

}  // namespace qv
