// Input devices: the keyboard, the mouse and up to 16 joysticks reach the scripts as key counters
// (key_counters.h), and each window tracks the cursor in its picture's coordinates.
//
// The main thread takes a snapshot each main-loop turn (UpdateCursorState): the keyboard state of
// the input window (the first active one) and every window's cursor. The frame thread folds the
// latest snapshot, the mouse events of the window procedure and the joysticks into the key
// counters once a frame (PollInputDevices). With the engine thread on the two run side by side, so
// the snapshot is handed over whole under a small lock, and the window procedure's wheel and
// movement values are taken by atomic exchange, never lost between a read and a clear.
//
// Key codes: 0 any polled keyboard key, 1, 2 and 4 the left, right and middle buttons, 5 and 6 the
// wheel turned forward and backward in the frame (also the extra buttons), 7 the mouse moved in the
// frame, 8-255 the Windows virtual keys, 384 + 36 j .. 419 + 36 j joystick j (up, down, left,
// right, then buttons 1-32).
#pragma once

#include <array>
#include <cstdint>

namespace qv {

struct WindowRecord;

inline constexpr int kAnyKey = 0;
inline constexpr int kKeyLeftButton = 1;
inline constexpr int kKeyRightButton = 2;
inline constexpr int kKeyMiddleButton = 4;
inline constexpr int kKeyWheelForward = 5;
inline constexpr int kKeyWheelBackward = 6;
inline constexpr int kKeyMouseMoved = 7;
inline constexpr int kKeyboardKeys = 256;
inline constexpr int kPolledKeyCount = 117;
// The keyboard keys polled each frame, in the order they are stepped.
extern const std::array<uint8_t, kPolledKeyCount> kPolledKeys;

inline constexpr int kMaxJoysticks = 16;
inline constexpr int kJoystickFirstKey = 384;
inline constexpr int kKeysPerJoystick = 36;
inline constexpr int kJoystickButtonCount = 32;
// An axis reads 0..65535; exactly this is the centre.
inline constexpr uint32_t kJoystickCentre = 32767;
// An unplugged joystick is asked again at most this often.
inline constexpr uint32_t kJoystickRetryMs = 1000;
inline constexpr int32_t kDefaultCursorHideDelay = 2500;

// The switches of the mouse command.
struct InputSwitches {
  uint8_t cursor_switch = 1;     // CursorSwitch: mouse buttons, wheel and movement are polled
  uint8_t keyboard_polling = 1;  // KeyboardPolling
  uint8_t joystick_polling = 0;  // JoystickPolling
};

// The cursor's visibility as the engine sees it, and its hiding after keyboard use. A request is
// made only when `visible` changes, so the system's display counter stays balanced.
struct CursorState {
  uint8_t visible = 1;                           // CursorVisible
  uint8_t request = 0;                           // CursorRequest: 1 show, 2 hide, 0 none
  uint8_t auto_hide = 1;                         // CursorAutoHide
  int32_t hide_delay = kDefaultCursorHideDelay;  // CursorHideDelay, ms
};
inline constexpr uint8_t kCursorRequestShow = 1;
inline constexpr uint8_t kCursorRequestHide = 2;

extern InputSwitches gInputSwitches;
extern CursorState gCursor;

// One reading of a joystick: axes 0..65535 and the 32 button bits.
struct JoystickReading {
  uint32_t x = kJoystickCentre;
  uint32_t y = kJoystickCentre;
  uint32_t buttons = 0;
};

struct JoystickTable {
  uint8_t present = 0;  // JoysticksPresent: the joysticks can be polled
  uint32_t count = 0;   // at most kMaxJoysticks
  std::array<JoystickReading, kMaxJoysticks> readings{};
  // A slot whose last read failed waits until this time before it is asked again.
  std::array<uint8_t, kMaxJoysticks> unplugged{};
  std::array<uint32_t, kMaxJoysticks> retry_time{};
};
extern JoystickTable gJoysticks;

// Back to the state at start: switches, cursor state, joysticks, the published snapshot and the
// key table's counters.
void ResetInputState();

// Start-up: 1 when joysticks can be polled (the system knows of at least one slot), else 0.
uint8_t InitJoysticks();
// Reads each joystick and steps its 36 keys. A slot that does not answer reads centred without
// buttons and is asked again after kJoystickRetryMs.
void PollJoysticks();

// Main thread, each main-loop turn: the keyboard snapshot of the input window and every window's
// cursor, published for the next frame.
void UpdateCursorState();
// Frame thread, each frame: the latest snapshot, the mouse events, the keyboard and the joysticks
// into the key counters; the cursor's auto-hide; minimised windows lose their active byte. The
// frame's own PollInput goes on with the pause and the drag.
void PollInputDevices();

// The cursor is shown and hidden only through these requests, which any thread may make: the frame,
// the window thread's close confirmation and the error dialog. A request is made only when
// `visible` changes, and a request the next one undoes is dropped, so the system's display count
// stays balanced.
// Shows the cursor when the engine has it hidden (and disarms the auto-hide).
void CursorRequestShow();
// Hides the cursor when the engine shows it.
void CursorRequestHide();
// Makes the pending request's ShowCursor call, on the window thread.
void CursorApply();

// Verbs of the platform layer (input_win32.cpp; input_null.cpp answers from HeadlessInput).
// Back to the platform's defaults (the headless record).
void ResetInputDevices();
// The keyboard state of the thread's input: 256 bytes, bit 7 set when down.
void ReadKeyboardState(uint8_t* keys);
// Sets every key of the thread's keyboard state up.
void ClearKeyboardState();
// The screen point in the window's client coordinates; false when the window has no handle.
bool ScreenToClientPoint(const WindowRecord& record, int32_t* x, int32_t* y);
bool WindowMinimised(const WindowRecord& record);
// The number of joystick slots the system has; 0 when none.
uint32_t JoystickSlotCount();
// False when the slot does not answer (unplugged).
bool ReadJoystick(uint32_t slot, JoystickReading* reading);
// ShowCursor on the window thread.
void ShowSystemCursor(bool show);

// Headless twin only: what the verbs above answer, and what they were asked.
struct HeadlessInput {
  std::array<uint8_t, kKeyboardKeys> keys{};
  uint32_t keyboard_clears = 0;
  uint32_t joystick_slots = 0;
  std::array<JoystickReading, kMaxJoysticks> joysticks{};
  std::array<bool, kMaxJoysticks> plugged{};
  uint32_t joystick_reads = 0;
  int32_t cursor_display_count = 0;  // as ShowCursor counts: shown while 0 or more
  uint32_t cursor_calls = 0;
};
extern HeadlessInput gHeadlessInput;

}  // namespace qv
