// The window commands: a script creates the sub-windows and sets every property of a game window
// (title, place, size, z-order, permissions, close mode, full screen, layer root, menu bar, shape,
// hit-test layer, frame), hides a sub-window, and changes the screen settings (the main window's
// image size, the screen-saver block, running while inactive and the four game timers).
//
// The window command applies its arguments in a fixed order of steps, whatever their order in the
// script; a step whose argument is absent is skipped, and the steps before a failing one stay done.
// The windows themselves are changed through the verbs of window_verbs.h.
#pragma once

#include <cstdint>

namespace qv {

// 0, -1 on an error, 1 when the asked-for window shape could not be made (the task's turn ends).
int8_t CmdWindowControl();
int8_t CmdWindowHide();
int8_t CmdScreenSettings();

}  // namespace qv
