// Display modes and full screen: the monitors and their display devices, the switch between a
// window and full screen (with a display mode of the game's shape when the settings allow it),
// and the maximise and restore preparations of the main window.
#pragma once

#include <cstdint>

namespace qv {

struct WindowRecord;

// Fills the monitor table (entries are overwritten, never cleared). Start-up step.
void EnumMonitors();
// Re-reads the monitors and returns the table index of the main window's display device, after
// setting the screen size to that monitor's.
int32_t MainWindowMonitor();
// 1 enters full screen, 0 leaves it. Returns 1 when the mode changed, 0 when it already was.
int SetFullscreenMode(int mode);
// Leaves full screen if the main window is in it (every way out of the run goes through here).
void LeaveFullScreen();

// Called before the system maximises or restores the main window while windowed.
void PrepareMaximize(WindowRecord* record);
void PrepareRestore(WindowRecord* record);

}  // namespace qv
