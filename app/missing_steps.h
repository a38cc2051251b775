// Steps of start-up, the frame, the window procedure and shutdown whose subsystems are not part of
// this build yet. Each is a named placeholder: a step with nothing to set up or release yet
// succeeds, and a device that does not exist yet answers as a machine without one does, so the
// game runs without it. A subsystem, when it arrives, declares its steps in its own header and
// takes them out of missing_steps.cpp.
#pragma once

#include <cstdint>

namespace qv {

struct WindowRecord;

// The frame.
void RequestEmoteRedraw();
// The E-mote pictures follow the main window's scale.
void ResetEmoteTransforms();

}  // namespace qv
