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
bool MovieCoversScreen();
void RequestEmoteRedraw();

// The window procedure.
int OnGraphEvent();  // 1 when the movie's filter graph reports its end

// Shutdown.
void ReleaseMovie();

// The movie and E-mote pictures follow the main window's scale (sx, sy: client over image).
void RepositionMovieWindow(double sx, double sy);
void ResetEmoteTransforms();

}  // namespace qv
