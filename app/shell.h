// The program shell's verbs: what start-up, the frame and shutdown ask of the operating system.
//
// The orders themselves are portable (startup_sequence.cpp, frame.cpp), so every step added to
// them is tested natively. The Windows layer does each verb in a *_win32.cpp file; shell_null.cpp
// is the headless twin, which answers as a machine with one 640 x 480 screen, no devices and a
// writable folder, and records the verbs it is asked for so that tests can read the order back.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

struct WindowRecord;

// Start-up.
// The Windows version code and SystemCaps (processors, workers, screen size and colour depth).
void QuerySystemCaps();
// Starts the settings tool of the data folder with the "/qvcfg" switch.
void StartSettingsTool();
// Loads "QVSnp.dll" and binds its entries. 0 when the library is loaded, -1 after its message box.
int LoadQvSnp();
// Creates the named mutex in one of the three instance slots; false when it exists already or
// cannot be made.
bool TakeInstanceMutex(int slot, const char* name);
void ReleaseInstanceMutex(int slot);
void ReleaseInstanceMutexes();
// Raises the window of the program that already runs under this class name.
void ActivateRunningInstance(const char* class_name);
// Sets WorkingFolderReadOnly when no file can be made in the working folder; Windows tests on a
// thread of its own, whose answer WorkingFolderReadOnlyAnswer (writable_probe.h) waits for.
void ProbeWritable();
// The size of the required resource, or -1 when the program lacks it.
int CheckRequiredResource();
void InitCommonControlsLibrary();
void DisableDesktopComposition();
// Creates window 0's window, hidden, from its set-up record. 0, or -1 (the order reports).
int CreateMainWindow(WindowRecord* record);
// The cursor shown; a screen saver's window takes no text input (keystrokes end it instead).
void SettleCursorAndInput();
void InitTimerResolution();
// "QVOHC.dll" is loaded when present; nothing in it is called.
void LoadOptionalLibraries();
// Starts the engine thread when the configuration asks for it (headless: the frames stay on the
// calling thread).
void StartEngineThread();

// The frame.
// Invalidates and repaints the whole desktop.
void RedrawDesktop();
// Shows window 0 when its record says so (after its first composition).
void ShowMainWindowAfterFirstFrame();
// Asks the main window to close; the run ends when it is destroyed.
void PostCloseToMainWindow();
// The input poll's part of a drag: a pending drag request becomes a caption drag of its window from
// the press point, and the request is cleared.
void ApplyDragRequest();

// Shutdown.
// Stops handing work to the window thread.
void StopWindowThread();
void RestoreCursor();
void EndTimerResolution();
void FreeQvSnp();
void FreeOptionalLibraries();

// Headless twin only: the verbs asked for, in order, while `record` is set, and the answers that
// differ from the twin's own (by verb name; the headless Direct3D set-up answers through it too).
struct NullShell {
  bool record = false;
  std::vector<std::string> calls;
  std::unordered_map<std::string, int> answers;
};
extern NullShell gNullShell;
// Records the verb and returns its answer: the one set in gNullShell, else `answer`.
int NullVerb(const char* name, int answer);

}  // namespace qv
