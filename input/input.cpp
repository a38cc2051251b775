#include "input/input.h"

#include <atomic>
#include <mutex>

#include "foundation/engine_config.h"
#include "foundation/frame_pacing.h"
#include "foundation/key_counters.h"
#include "foundation/main_loop.h"
#include "foundation/platform.h"
#include "foundation/window.h"
#include "input/key_presses.h"

namespace qv {

const std::array<uint8_t, kPolledKeyCount> kPolledKeys = [] {
  std::array<uint8_t, kPolledKeyCount> keys{};
  // Backspace, tab, enter, shift to pause, escape, space to down, print screen to 9, A-Z, the
  // number pad and F1-F24, the locks, the left and right modifiers, the punctuation keys.
  const struct {
    uint8_t first, last;
  } ranges[] = {{8, 9},    {13, 13},   {16, 19},   {27, 27},   {32, 40},   {44, 57},  {65, 90},
                {96, 135}, {144, 145}, {160, 165}, {186, 192}, {219, 222}, {226, 226}};
  size_t n = 0;
  for (const auto& range : ranges)
    for (int key = range.first; key <= range.last; ++key) keys[n++] = static_cast<uint8_t>(key);
  return keys;
}();

InputSwitches gInputSwitches;
CursorState gCursor;
namespace {
std::mutex gCursorLock;  // guards gCursor's visible and request bytes
}  // namespace
JoystickTable gJoysticks;

namespace {

struct CursorSample {
  int32_t x = 0, y = 0;
  uint8_t outside_image = 1, outside_client = 1;
};

// What the main thread hands the frame: the input window (-1 none), its keyboard and the cursors.
struct InputSnapshot {
  int8_t input_window = -1;
  std::array<uint8_t, kKeyboardKeys> keys{};
  std::array<CursorSample, kWindowCount> cursors{};
};

std::mutex SnapshotLock;
InputSnapshot PublishedSnapshot;  // under SnapshotLock
int8_t InputWindow = -1;          // frame thread: the input window of the snapshot in use

void Publish(const InputSnapshot& snapshot) {
  std::lock_guard<std::mutex> guard(SnapshotLock);
  PublishedSnapshot = snapshot;
}

InputSnapshot TakeSnapshot() {
  std::lock_guard<std::mutex> guard(SnapshotLock);
  return PublishedSnapshot;
}

int64_t Scaled(int64_t value, int32_t to, int32_t from) { return from ? value * to / from : value; }

// The cursor in the window's picture: window 0's client area shows the picture at the
// presentation offsets, scaled to the frame's size.
CursorSample SampleCursor(const WindowRecord& record, int32_t screen_x, int32_t screen_y) {
  CursorSample sample;
  int32_t x = screen_x, y = screen_y;
  if (!ScreenToClientPoint(record, &x, &y)) return sample;
  int64_t cx = x, cy = y, mx = 0, my = 0;
  if (record.index == 0) {
    mx = Scaled(gFrame.present_offset_x, record.width, gFrame.width);
    my = Scaled(gFrame.present_offset_y, record.height, gFrame.height);
    cx = Scaled(cx - gFrame.present_offset_x, record.width, gFrame.width);
    cy = Scaled(cy - gFrame.present_offset_y, record.height, gFrame.height);
  }
  sample.x = static_cast<int32_t>(cx);
  sample.y = static_cast<int32_t>(cy);
  sample.outside_image = cx < 0 || cy < 0 || cx >= record.width || cy >= record.height;
  sample.outside_client =
      sample.outside_image &&
      (cx < -mx || cy < -my || cx >= record.width + mx || cy >= record.height + my);
  return sample;
}

void MarkDown(int key, bool down) {
  if (down) gKeyCounters.snapshot[key] |= kKeyDownBit;
}

void PollMouse() {
  // Taken even when unused, so that a wheel turned while the mouse is off is not seen later.
  const int16_t wheel = std::atomic_ref<int16_t>(gWindowEvents.wheel_delta).exchange(0);
  const uint8_t moved = std::atomic_ref<uint8_t>(gWindowEvents.mouse_moved).exchange(0);
  if (!gInputSwitches.cursor_switch) return;
  // Without an input window the snapshot is all up, so held buttons are released.
  const WindowRecord* record = InputWindow < 0 ? nullptr : gWindowRecords[InputWindow];
  auto& snapshot = gKeyCounters.snapshot;
  if (record && !record->outside_client) {
    MarkDown(kKeyWheelBackward, wheel < 0);
    MarkDown(kKeyWheelForward, wheel > 0);
    snapshot[kKeyMouseMoved] = moved;
  } else if (record) {
    // A press outside the picture is not seen; a button held from inside stays held.
    for (int key : {kKeyLeftButton, kKeyRightButton, kKeyMiddleButton, kKeyWheelForward,
                    kKeyWheelBackward, kKeyMouseMoved})
      if (gKeyCounters.counter[key] <= 0) snapshot[key] = 0;
  }
  for (int key = kKeyLeftButton; key <= kKeyMouseMoved; ++key) StepKey(key);
}

void PollKeyboard() {
  bool any = false;
  for (uint8_t key : kPolledKeys) {
    StepKey(key);
    any = any || (gKeyCounters.snapshot[key] & kKeyDownBit);
  }
  gKeyCounters.snapshot[kAnyKey] = any ? kKeyDownBit : 0;
  StepKey(kAnyKey);
}

bool Held(int key) { return gKeyCounters.counter[key] > 0; }

// A keyboard press arms the hiding; once the delay has passed the cursor hides, and the mouse
// activity chosen to show it (or the cursor leaving the picture, or the full-screen menu bar
// coming up) shows it again.
void UpdateCursorAutoHide() {
  WindowRecord* main = gWindowRecords[0];
  if (main) {
    if (gCursor.auto_hide && !main->auto_hide_armed && Held(kAnyKey)) {
      main->auto_hide_armed = 1;
      main->auto_hide_time = SystemFrameClock().now_ms();
    }
    // Signed difference: the millisecond clock wraps, and the frame's time stamp may lie just
    // before the moment of arming.
    if (main->auto_hide_armed &&
        static_cast<int32_t>(gFramePacing.frame_time - main->auto_hide_time) > gCursor.hide_delay)
      CursorRequestHide();
    if (gCursor.auto_hide && main->auto_hide_armed &&
        (main->outside_client || gLoop.menu_bar_shown ||
         (Held(kKeyMouseMoved) && main->reshow_on_move) ||
         ((Held(kKeyLeftButton) || Held(kKeyRightButton) || Held(kKeyMiddleButton)) &&
          main->reshow_on_button) ||
         ((Held(kKeyWheelForward) || Held(kKeyWheelBackward)) && main->reshow_on_wheel))) {
      main->auto_hide_armed = 0;
      CursorRequestShow();
    }
  }
  CursorApply();
}

}  // namespace

void ResetInputState() {
  gInputSwitches = InputSwitches();
  gCursor = CursorState();
  gJoysticks = JoystickTable();
  Publish(InputSnapshot());
  InputWindow = -1;
  ResetKeyCounters();
  ResetKeyPresses();
  ResetInputDevices();
}

uint8_t InitJoysticks() {
  gJoysticks = JoystickTable();
  const uint32_t slots = JoystickSlotCount();
  if (slots < 1) return 0;
  gJoysticks.count = slots < kMaxJoysticks ? slots : kMaxJoysticks;
  gJoysticks.present = 1;
  return 1;
}

void PollJoysticks() {
  if (!gJoysticks.present) return;
  const uint32_t now = SystemFrameClock().now_ms();
  for (uint32_t j = 0; j < gJoysticks.count; ++j) {
    JoystickReading& reading = gJoysticks.readings[j];
    if (!gJoysticks.unplugged[j] || now - gJoysticks.retry_time[j] >= kJoystickRetryMs) {
      // A slot that does not answer reads centred without buttons, never its last reading.
      if (!ReadJoystick(j, &reading)) {
        reading = JoystickReading();
        gJoysticks.unplugged[j] = 1;
        gJoysticks.retry_time[j] = now;
      } else {
        gJoysticks.unplugged[j] = 0;
      }
    }
    const int first = kJoystickFirstKey + kKeysPerJoystick * static_cast<int>(j);
    for (int key = first; key < first + kKeysPerJoystick; ++key) gKeyCounters.snapshot[key] = 0;
    MarkDown(first + 0, reading.y < kJoystickCentre);
    MarkDown(first + 1, reading.y > kJoystickCentre);
    MarkDown(first + 2, reading.x < kJoystickCentre);
    MarkDown(first + 3, reading.x > kJoystickCentre);
    for (int b = 0; b < kJoystickButtonCount; ++b)
      MarkDown(first + 4 + b, reading.buttons >> b & 1);
    for (int key = first; key < first + kKeysPerJoystick; ++key) StepKey(key);
  }
}

void UpdateCursorState() {
  // Without an input window the cursors keep their last samples.
  InputSnapshot snapshot = TakeSnapshot();
  snapshot.input_window = -1;
  for (int w = 0; w < kWindowCount; ++w)
    if (gWindowRecords[w] && gWindowRecords[w]->active) {
      snapshot.input_window = static_cast<int8_t>(w);
      break;
    }
  if (snapshot.input_window < 0) {
    snapshot.keys = {};
    ClearKeyboardState();
    Publish(snapshot);
    return;
  }
  ReadKeyboardState(snapshot.keys.data());
  HoldTakenKeys(snapshot.keys.data());
  int32_t screen_x = 0, screen_y = 0;
  CursorScreenPosition(&screen_x, &screen_y);
  for (int w = 0; w < kWindowCount; ++w) {
    const WindowRecord* record = gWindowRecords[w];
    snapshot.cursors[w] = record ? SampleCursor(*record, screen_x, screen_y) : CursorSample();
  }
  Publish(snapshot);
}

void PollInputDevices() {
  const InputSnapshot snapshot = TakeSnapshot();
  InputWindow = snapshot.input_window;
  if (InputWindow < 0) {
    gKeyCounters.snapshot = {};
    ApplyNotedPresses(nullptr, nullptr);
  } else {
    std::copy(snapshot.keys.begin(), snapshot.keys.end(), gKeyCounters.snapshot.begin());
    // Before the mouse's own rules: a click outside the picture stays unseen.
    ApplyNotedPresses(gKeyCounters.snapshot.data(), gKeyCounters.counter.data());
  }
  for (int w = 0; w < kWindowCount; ++w) {
    WindowRecord* record = gWindowRecords[w];
    if (!record) continue;
    record->cursor_x = snapshot.cursors[w].x;
    record->cursor_y = snapshot.cursors[w].y;
    record->outside_image = snapshot.cursors[w].outside_image;
    record->outside_client = snapshot.cursors[w].outside_client;
  }
  PollMouse();
  if (gInputSwitches.keyboard_polling) PollKeyboard();
  if (gInputSwitches.joystick_polling) PollJoysticks();
  UpdateCursorAutoHide();
  for (WindowRecord* record : gWindowRecords)
    if (record && record->handle && WindowMinimised(*record)) record->active = 0;
}

void CursorRequestShow() {
  std::lock_guard<std::mutex> guard(gCursorLock);
  if (gCursor.visible != 0) return;
  if (gWindowRecords[0]) gWindowRecords[0]->auto_hide_armed = 0;
  gCursor.request = gCursor.request == kCursorRequestHide ? 0 : kCursorRequestShow;
  gCursor.visible = 1;
}

void CursorRequestHide() {
  std::lock_guard<std::mutex> guard(gCursorLock);
  if (gCursor.visible != 1) return;
  gCursor.request = gCursor.request == kCursorRequestShow ? 0 : kCursorRequestHide;
  gCursor.visible = 0;
}

void CursorApply() {
  uint8_t request;
  {
    std::lock_guard<std::mutex> guard(gCursorLock);
    request = gCursor.request;
    gCursor.request = 0;
  }
  // Outside the lock: the call waits for the window thread, which may itself be asking for the
  // lock. The calls only count up and down, so their order between threads does not matter.
  if (request == kCursorRequestShow) ShowSystemCursor(true);
  if (request == kCursorRequestHide) ShowSystemCursor(false);
}

}  // namespace qv
