// The frame's input step.
#pragma once

namespace qv {

// At the start of every frame: the input devices into the key counters (input/input.h), then
// the engine pause follows the main window's activity, and last a pending window drag starts.
void PollInput();

}  // namespace qv
