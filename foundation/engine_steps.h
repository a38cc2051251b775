// Steps of start-up, the frame and shutdown that belong to other subsystems. Start-up
// (startup_win32.cpp) and the main loop call them in their fixed order; each subsystem defines its
// own. Steps whose subsystem this build does not have yet are defined in missing_steps_win32.cpp,
// where each either reports plainly that it is missing or, when there is nothing to set up yet,
// succeeds.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct ImagePayload;
struct WindowRecord;

// Start-up.
void SetupRowOpTable();
void EnumMonitors();
void CreateMenuBarWindow();
int InitDirectSound();
uint8_t InitJoysticks(void* instance);
int StartWorkerThreads();
int StartSoundSystem();
int InitDirect3D();
void WriteSystemInfo();

// The frame.
void UpdateCursorState();
void PollInput();
void CommitLayerChanges();
int RedrawWindowLayers(int window);
int RepaintWindow(int window);
void ResetTreeBounds();
bool MovieCoversScreen();
void ShowMainWindowAfterFirstFrame();
void UpdateFullscreenMenuWindow();
void ShowPendingPopupMenu();
void RequestEmoteRedraw();

// The window procedure.
int OnGraphEvent();  // 1 when the movie's filter graph reports its end
void PrepareMaximize(WindowRecord* record);
void PrepareRestore(WindowRecord* record);
// Shows the window's root image in its client area.
void PresentFrame(WindowRecord* record, ImagePayload* root);
// Removes the notification-area icon when it is shown.
void TrayIconRemove();
// Destroys and forgets the menu bar's menu handles.
void DestroyMenuBarHandles();
// Asks the Direct3D device to be reset before its next use.
void RequestDeviceReset();
// Renders the main window's layers with Direct3D (GPU layer drawing).
void RenderFrameD3D();
// Uploads a picture as textures in tiles of at most the given size. 0, or -1 after reporting.
int UploadCgTextures(ImagePayload* payload, int32_t tile_width, int32_t tile_height);

// Shutdown.
void JoinWorkerThreads();
void ReleaseDirect3D();
void ReleaseMovie();
void ReleaseDirectSound();
void DestroyMenus();
void LeaveFullScreen();
void FreeGdiBuffers();
void FreeSaveBuffers();
void ReleaseFlash();

}  // namespace qv
