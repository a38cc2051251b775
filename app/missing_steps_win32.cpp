// Steps whose subsystems are not part of this build yet. A step with nothing to set up or release
// yet succeeds; a device that does not exist yet (DirectSound, Direct3D) answers as a machine
// without one does, so the game runs without it. Each subsystem, when it arrives, takes its steps
// out of this file.
#include <windows.h>

#include "app/window_win32.h"
#include "foundation/engine_steps.h"
#include "foundation/startup.h"

namespace qv {

// Nothing to set up yet.
void EnumMonitors() {}
void CreateMenuBarWindow() {}
uint8_t InitJoysticks(void*) { return 0; }
int StartSoundSystem() { return 0; }
void WriteSystemInfo() {}

int InitDirectSound() { return -1; }
int InitDirect3D() { return 1; }

// The frame: no input, presentation, movies or menus yet. The input poll so far only turns a
// press on the hit-test layer into the window drag.
void UpdateCursorState() {}
void PollInput() { ApplyDragRequest(); }
bool MovieCoversScreen() { return false; }
void UpdateFullscreenMenuWindow() {}
void ShowPendingPopupMenu() {}
void RequestEmoteRedraw() {}

// The window procedure: no filter graph plays, no tray icon, menu bar or Direct3D device exists,
// and the windows keep the system's own size handling.
int OnGraphEvent() { return 0; }
void PrepareMaximize(WindowRecord*) {}
void PrepareRestore(WindowRecord*) {}
void TrayIconRemove() {}
void DestroyMenuBarHandles() {}
void RequestDeviceReset() {}
void OnMonitorChanged(WindowRecord*) {}
void OnSizing(WindowRecord*, WPARAM, RECT*) {}
void OnGetMinMaxInfo(WindowRecord*, MINMAXINFO*) {}
void OnSize(WindowRecord*) {}
void OnWindowPosChanged(WindowRecord*) {}

// Shutdown: nothing of these was made.
void ReleaseDirect3D() {}
void ReleaseMovie() {}
void ReleaseDirectSound() {}
void DestroyMenus() {}
void LeaveFullScreen() {}
void FreeGdiBuffers() {}
void FreeSaveBuffers() {}
void ReleaseFlash() {}

}  // namespace qv
