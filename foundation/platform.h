// Small platform verbs the portable core needs from the window layer. The Windows layer answers
// them from its windows; the headless twin answers as an always-active window with the cursor at
// the origin, and tests can set what it answers.
#pragma once

#include <cstdint>

namespace qv {

// The main window is the active window (scripts pause while it is not, when so configured).
bool MainWindowActive();
// The cursor position in screen coordinates.
void CursorScreenPosition(int32_t* x, int32_t* y);

// Headless twin only: what the verbs above answer.
struct HeadlessPlatform {
  bool window_active = true;
  int32_t cursor_x = 0;
  int32_t cursor_y = 0;
};
extern HeadlessPlatform gHeadlessPlatform;

}  // namespace qv
