// Steps whose subsystems are not part of this build yet. A step that would read the game's data
// or open something the player sees says plainly that it is missing and fails, so start-up ends
// with a message instead of running a game half-loaded; a step with nothing to set up or release
// yet succeeds. Each subsystem, when it arrives, takes its steps out of this file.
#include <windows.h>

#include "foundation/engine_steps.h"
#include "foundation/error_report.h"
#include "foundation/startup.h"

namespace qv {

namespace {
[[maybe_unused]] int ReportMissingStep(const char* step) {
  ErrorBox("エラー", "[未実装]\n\nこのバージョンには%sがありません。", {step});
  return -1;
}
}  // namespace

// Nothing to set up yet.
void EnumMonitors() {}
void CreateMenuBarWindow() {}
uint8_t InitJoysticks(void*) { return 0; }
int StartWorkerThreads() { return 0; }
int StartSoundSystem() { return 0; }
void WriteSystemInfo() {}

int InitDirectSound() { return -1; }
int InitDirect3D() { return 1; }

// The frame: no tasks, layers, input or windows exist yet.
void UpdateCursorState() {}
void PollInput() {}
void CommitLayerChanges() {}
int RedrawWindowLayers(int) { return 0; }
int RepaintWindow(int) { return 0; }
void ResetTreeBounds() {}
bool MovieCoversScreen() { return false; }
void UpdateFullscreenMenuWindow() {}
void ShowPendingPopupMenu() {}
void RequestEmoteRedraw() {}

// The window procedure: no filter graph plays, and window 0 keeps its plain size handling.
int OnGraphEvent() { return 0; }
void PrepareMaximize() {}
void PrepareRestore() {}

// Shutdown: nothing of these was made.
void JoinWorkerThreads() {}
void ReleaseDirect3D() {}
void ReleaseMovie() {}
void ReleaseDirectSound() {}
void DestroyMenus() {}
void LeaveFullScreen() {}
void FreeGdiBuffers() {}
void FreeSaveBuffers() {}
void ReleaseFlash() {}

}  // namespace qv
