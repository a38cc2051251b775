// The input devices of Windows: the thread's keyboard state, the cursor, the joysticks of winmm.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>

#include "foundation/platform.h"
#include "foundation/win32_state.h"
#include "input/input.h"

namespace qv {

// The system keeps nothing of ours to forget.
void ResetInputDevices() {}

void ReadKeyboardState(uint8_t* keys) {
  if (!GetKeyboardState(keys)) std::fill(keys, keys + kKeyboardKeys, uint8_t{0});
}

void ClearKeyboardState() {
  BYTE keys[kKeyboardKeys] = {};
  SetKeyboardState(keys);
}

bool ScreenToClientPoint(const WindowRecord& record, int32_t* x, int32_t* y) {
  HWND window = WindowHandle(&record);
  if (!window) return false;
  POINT point = {*x, *y};
  ScreenToClient(window, &point);
  *x = point.x;
  *y = point.y;
  return true;
}

bool WindowMinimised(const WindowRecord& record) {
  HWND window = WindowHandle(&record);
  return window && IsIconic(window);
}

uint32_t JoystickSlotCount() { return joyGetNumDevs(); }

bool ReadJoystick(uint32_t slot, JoystickReading* reading) {
  JOYINFOEX info = {};
  info.dwSize = sizeof info;
  info.dwFlags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS;
  if (joyGetPosEx(slot, &info) != JOYERR_NOERROR) return false;
  reading->x = info.dwXpos;
  reading->y = info.dwYpos;
  reading->buttons = info.dwButtons;
  return true;
}

// The cursor's display counter belongs to the thread that owns the windows.
void ShowSystemCursor(bool show) {
  RunOnWindowThread([](void* context) { ShowCursor(*static_cast<bool*>(context) ? TRUE : FALSE); },
                    &show);
}

}  // namespace qv
