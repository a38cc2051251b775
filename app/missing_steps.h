// Steps of start-up, the frame, the window procedure and shutdown whose subsystems are not part of
// this build yet. Each is a named placeholder: a step with nothing to set up or release yet
// succeeds, and a device that does not exist yet (DirectSound, Direct3D) answers as a machine
// without one does, so the game runs without it. A subsystem, when it arrives, declares its steps
// in its own header and takes them out of missing_steps*.cpp.
#pragma once

#include <cstdint>

namespace qv {

struct WindowRecord;

// Start-up.
// 0 when the device is set up; 1 without one (the game draws on the processor); -1 when the
// set-up failed in a way that ends the run.
int InitDirect3D();
void WriteSystemInfo();

// The frame.
bool MovieCoversScreen();

// The window procedure.
int OnGraphEvent();  // 1 when the movie's filter graph reports its end
// Asks the Direct3D device to be reset before its next use.
void RequestDeviceReset();

// Shutdown.
void ReleaseDirect3D();
void ReleaseMovie();
void ReleaseFlash();

// The movie and Flash pictures follow the main window's scale (sx, sy: client over image).
void RepositionFlashWindow(double sx, double sy);
void RepositionMovieWindow(double sx, double sy);

}  // namespace qv
