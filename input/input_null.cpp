// Headless twin of the input devices: the keyboard, the joysticks and the cursor's display counter
// are the fields of gHeadlessInput, which tests set and read; a window's client area starts at its
// record's position.
#include <algorithm>

#include "foundation/window.h"
#include "input/input.h"

namespace qv {

HeadlessInput gHeadlessInput;

void ResetInputDevices() { gHeadlessInput = HeadlessInput(); }

void ReadKeyboardState(uint8_t* keys) {
  std::copy(gHeadlessInput.keys.begin(), gHeadlessInput.keys.end(), keys);
}

void ClearKeyboardState() {
  gHeadlessInput.keys = {};
  ++gHeadlessInput.keyboard_clears;
}

bool ScreenToClientPoint(const WindowRecord& record, int32_t* x, int32_t* y) {
  if (!record.handle) return false;
  *x -= record.x;
  *y -= record.y;
  return true;
}

bool WindowMinimised(const WindowRecord& record) {
  WindowGeometry geometry;
  return QueryWindowGeometry(record, &geometry) && geometry.minimised;
}

uint32_t JoystickSlotCount() { return gHeadlessInput.joystick_slots; }

bool ReadJoystick(uint32_t slot, JoystickReading* reading) {
  ++gHeadlessInput.joystick_reads;
  if (slot >= kMaxJoysticks || !gHeadlessInput.plugged[slot]) return false;
  *reading = gHeadlessInput.joysticks[slot];
  return true;
}

void ShowSystemCursor(bool show) {
  gHeadlessInput.cursor_display_count += show ? 1 : -1;
  ++gHeadlessInput.cursor_calls;
}

}  // namespace qv
