// The Flash movie host: one Flash movie at a time, shown over the game in a child window of the
// main window that holds the system's Flash control.
//
// The engine makes the child window, has the control-hosting entries of the system's "atl.dll"
// create the control in it, hands the control the movie's path and starts it; from then on the
// control plays by itself. The engine only asks it whether it plays, its current frame and one
// root variable of the movie, and moves the child window when the main window's size changes.
// The control is reached through IDispatch by the names "Movie", "TotalFrames", "Play",
// "Playing", "CurrentFrame" and "GetVariable", so no header of the control is needed.
//
// The order of the steps and every answer the scripts see are decided here and in the commands
// (commands/flash_commands.cpp), portable and tested natively; the verbs below are the few calls
// that reach the window and the control. The Windows layer (flash_host_win32.cpp) runs each of
// them on the window thread, where the control's apartment is; the headless twin
// (flash_host_null.cpp) answers from gHeadlessFlash, which tests set.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qv {

// The stored movie name holds at most this many bytes; a longer name is refused with the missing
// file's error (the name could not be kept whole, and a cut one would name another file).
inline constexpr size_t kFlashFileNameBytes = 287;
// The control is handed the movie's full path in UTF-16 units of at most this many; a longer path
// makes no control (the window is still shown).
inline constexpr size_t kFlashPathUnits = 261;
// The one root variable the scripts can read.
inline constexpr const char* kFlashScriptVariable = "derezu";

struct FlashHostState {
  void* host_window = nullptr;  // HWND of the child window holding the control
  std::string file_name;        // as the script named it, lower-case, '\' separators
  uint8_t active = 0;           // FlashActive: an open made the host window, until the close
  int32_t total_frames = 0;     // as the control reported it at the open
  int32_t user_value = 0;       // the script's own number, kept for the query
  int32_t x = 0, y = 0, width = 0, height = 0;  // in the main window's image coordinates
  void* control = nullptr;                      // the control's IDispatch
  int32_t references = 0;                       // 1 while the engine holds the control
};

extern FlashHostState gFlash;
void ResetFlashHostState();

// The name as it is stored: ASCII letters lower-cased, every '/' a '\' (trail bytes untouched).
std::string NormalizeFlashFileName(std::string_view name);

// The integer a root variable's text holds: blanks, an optional sign, decimal digits, blanks, and
// nothing else, within 64 bits. False for any other text.
bool ParseFlashInteger(std::string_view text, int64_t* value);

// Where the child window goes at an open: the rectangle scaled as the frame is (a side whose
// image size is 0 stays unscaled) and moved by the frame's offset in the client area.
struct FlashRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
FlashRect FlashOpenRect(const FlashHostState& flash, int32_t image_width, int32_t image_height,
                        int32_t frame_width, int32_t frame_height, int32_t offset_x,
                        int32_t offset_y);
// Where it goes after the main window's size changed: the position at the picture's scale (sx, sy:
// frame over image) plus the frame's centring offset, the size at the frame's scale.
FlashRect FlashResizeRect(const FlashHostState& flash, double sx, double sy, int32_t image_width,
                          int32_t image_height, int32_t frame_width, int32_t frame_height,
                          int32_t client_width, int32_t client_height);

// Releases the engine's reference to the control, when it holds one.
void ReleaseFlashControl();
// Shutdown: the control, then the host window.
void ReleaseFlash();
// The main window's size handler: moves the host window, when there is one.
void RepositionFlashWindow(double sx, double sy);

// The queries: 0 without a control.
int64_t IsFlashPlaying();
int64_t GetFlashCurrentFrame();
// The root variable's integer; 0, after a message box, when it cannot be read as one.
int64_t GetFlashVariable(const std::string& name);

// --- Platform verbs.

// Creates and shows the host window: a child of the main window, of its class, named "qv_fls".
// Null when it cannot be made.
void* CreateFlashHostWindow(const FlashRect& rect);
void DestroyFlashHostWindow(void* window);
void MoveFlashHostWindow(void* window, const FlashRect& rect);
// Loads "atl.dll" of the system folder once per run (a box says so when it cannot), creates the
// control in the window, gives it the movie's path (Shift-JIS) and starts it. The movie's total
// frames, or 0 when no control could be made; with a control, gFlash holds it and one reference.
int32_t CreateFlashControl(void* window, const std::string& path);
void ReleaseFlashInterface(void* control);
// Each false when the control's call fails.
bool FlashPlaying(void* control, bool* playing);
bool FlashCurrentFrame(void* control, int32_t* frame);
bool FlashVariableText(void* control, const std::string& name, std::string* text);

// Headless twin only: what the window and the control answer, and what was done to them.
struct HeadlessFlash {
  bool window_fails = false;
  bool control_available = false;  // else no control can be made, as without one installed
  int32_t total_frames = 0;
  bool playing = false;
  bool frame_answers = true;
  int32_t current_frame = 0;
  std::map<std::string, std::string> variables;  // a missing name fails the call
  int windows_made = 0, windows_destroyed = 0;
  int controls_made = 0, controls_released = 0;
  std::string last_path;  // the path the last control was given
  FlashRect last_move;    // the last rectangle the window was moved to
};
extern HeadlessFlash gHeadlessFlash;

}  // namespace qv
