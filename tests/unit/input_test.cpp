#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/engine_config.h"
#include "foundation/frame_pacing.h"
#include "foundation/key_counters.h"
#include "foundation/main_loop.h"
#include "foundation/platform.h"
#include "foundation/window.h"
#include "input/input.h"
#include "input/key_presses.h"

namespace qv {
namespace {

constexpr int kEnter = 13;
constexpr int kKeyA = 65;

// Window 0 (640 x 480, its client area at 100, 50 on the screen) is active; frames run over the
// headless keyboard, cursor, clock and joysticks.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    ASSERT_EQ(CreateWindowRecords(), 0);
    RegisterKeyCounterOps();
    main_ = gWindowRecords[0];
    main_->x = 100;
    main_->y = 50;
    main_->width = 640;
    main_->height = 480;
    main_->handle = main_;  // any non-null handle: the headless window is its record
    main_->active = 1;
    main_->reshow_on_move = main_->reshow_on_button = main_->reshow_on_wheel = 1;
    gFrame.width = 640;
    gFrame.height = 480;
    gHeadlessPlatform.time_fixed = true;
    CursorAt(110, 60);
  }
  void TearDown() override { ResetEngineState(); }

  static void CursorAt(int32_t x, int32_t y) {
    gHeadlessPlatform.cursor_x = x;
    gHeadlessPlatform.cursor_y = y;
  }
  static void Hold(int key, bool down) { gHeadlessInput.keys[key] = down ? kKeyDownBit : 0; }
  static void Frame() {
    UpdateCursorState();
    PollInputDevices();
  }
  WindowRecord* main_ = nullptr;
};

TEST_F(InputTest, AKeyCountsFramesHeldAndReleasedAndItsPresses) {
  const struct {
    bool down;
    int64_t counter;
  } frames[] = {{false, -1}, {true, 1}, {true, 2}, {true, 3}, {false, -1}, {false, -2}, {true, 1}};
  for (const auto& f : frames) {
    Hold(kEnter, f.down);
    Frame();
    EXPECT_EQ(KeyCounter(kEnter), f.counter);
    // Key 0 follows any polled key.
    EXPECT_EQ(KeyCounter(kAnyKey), f.counter);
  }
  EXPECT_EQ(KeyPressCount(kEnter), 2u);
  // A key that is never polled stays 0; codes outside the table read 0.
  EXPECT_EQ(KeyCounter(10), 0);
  for (int64_t code : {int64_t{-1}, int64_t{1024}, INT64_MAX, INT64_MIN}) {
    EXPECT_EQ(KeyCounter(code), 0);
    EXPECT_EQ(KeyPressCount(code), 0u);
    SetKeyStateCounter(code, 5);
    SetKeyPressCount(code, 5);
  }
}

TEST_F(InputTest, AScriptWriteKeepsTheCounterOnTheSideOfTheKey) {
  Frame();  // Enter up
  SetKeyStateCounter(kEnter, 5);
  EXPECT_EQ(KeyCounter(kEnter), 0);
  SetKeyStateCounter(kEnter, -7);
  EXPECT_EQ(KeyCounter(kEnter), -7);
  Hold(kEnter, true);
  Frame();
  SetKeyStateCounter(kEnter, -3);
  EXPECT_EQ(KeyCounter(kEnter), 0);
  SetKeyStateCounter(kEnter, 9);
  Frame();
  EXPECT_EQ(KeyCounter(kEnter), 10);
}

TEST_F(InputTest, ButtonsOutsideThePictureAreNotSeenUnlessHeldFromInside) {
  // Pressed outside the picture's presented area: never seen.
  CursorAt(100 + 700, 60);
  Hold(kKeyLeftButton, true);
  Frame();
  Frame();
  EXPECT_EQ(KeyCounter(kKeyLeftButton), -2);
  // Pressed inside and held while the cursor leaves: stays held.
  Hold(kKeyLeftButton, false);
  CursorAt(110, 60);
  Frame();
  Hold(kKeyRightButton, true);
  Frame();
  CursorAt(100 + 700, 60);
  Frame();
  EXPECT_EQ(KeyCounter(kKeyRightButton), 2);
  Hold(kKeyRightButton, false);
  Frame();
  EXPECT_EQ(KeyCounter(kKeyRightButton), -1);
}

// A press whose down and up both fall between two polls counts once: down in the next frame,
// released in the one after. A press the snapshot sees, or a key held, is counted as before; a
// press noted while the key reads down from the last one is a press of its own.
TEST_F(InputTest, APressBetweenTwoPollsCountsOnce) {
  for (int key : {kKeyLeftButton, kKeyRightButton, kEnter, kKeyA}) {
    SCOPED_TRACE(key);
    Frame();
    const uint64_t presses = KeyPressCount(key);
    NoteKeyPress(key);
    NoteKeyRelease(key);
    Frame();
    EXPECT_EQ(KeyCounter(key), 1);
    // A second tap before the next poll: released in that frame, pressed in the one after.
    NoteKeyPress(key);
    Frame();
    EXPECT_EQ(KeyCounter(key), -1);
    Frame();
    EXPECT_EQ(KeyCounter(key), 1);
    Frame();
    EXPECT_EQ(KeyCounter(key), -1);
    // Seen by the snapshot as well as noted: one press, held as long as the snapshot says.
    Hold(key, true);
    NoteKeyPress(key);
    Frame();
    Frame();
    EXPECT_EQ(KeyCounter(key), 2);
    // Let go and pressed again between two polls: released for a frame, then pressed anew.
    NoteKeyRelease(key);
    NoteKeyPress(key);
    Frame();
    EXPECT_EQ(KeyCounter(key), -1);
    Frame();
    EXPECT_EQ(KeyCounter(key), 1);
    Hold(key, false);
    Frame();
    EXPECT_EQ(KeyCounter(key), -1);
    EXPECT_EQ(KeyPressCount(key), presses + 4);
  }
  // A quick click outside the picture is not seen, nor one while no window is active.
  CursorAt(100 + 700, 60);
  NoteKeyPress(kKeyLeftButton);
  Frame();
  EXPECT_LT(KeyCounter(kKeyLeftButton), 0);
  CursorAt(110, 60);
  main_->active = 0;
  NoteKeyPress(kKeyLeftButton);
  Frame();
  main_->active = 1;
  Frame();
  EXPECT_LT(KeyCounter(kKeyLeftButton), 0);
}

// A key pressed for a menu or a box (down at its end, up at its start) reads released for the game
// until it is let go; then its next press counts. A key held from before stays the game's.
TEST_F(InputTest, AKeyTakenByAModalLoopCountsOnlyWhenPressedAgain) {
  Hold(kKeyA, true);
  Frame();
  ModalLoopStarts();
  ModalLoopStarts();  // a box inside a menu: the outer loop decides
  Hold(kEnter, true);
  ModalLoopEnds();
  EXPECT_EQ(gHeadlessInput.keys[kEnter], kKeyDownBit);
  ModalLoopEnds();
  Frame();
  Frame();
  EXPECT_LT(KeyCounter(kEnter), 0);
  EXPECT_EQ(KeyCounter(kKeyA), 3);
  Hold(kEnter, false);
  Frame();
  Hold(kEnter, true);
  Frame();
  EXPECT_EQ(KeyCounter(kEnter), 1);
  EXPECT_EQ(KeyPressCount(kEnter), 1u);

  // Let go and pressed again between two snapshots: the window saw both, the press counts.
  Hold(kEnter, false);
  Frame();
  ModalLoopStarts();
  Hold(kEnter, true);
  ModalLoopEnds();
  Frame();
  EXPECT_LT(KeyCounter(kEnter), 0);
  NoteKeyRelease(kEnter);
  NoteKeyPress(kEnter);
  Frame();
  EXPECT_EQ(KeyCounter(kEnter), 1);
  // An unbalanced end is ignored.
  ModalLoopEnds();
  Frame();
  EXPECT_EQ(KeyCounter(kEnter), 2);
}

TEST_F(InputTest, TheWheelMarksTheSignOfItsLastTurnAndMovementIsOneFrame) {
  gWindowEvents.wheel_delta = 120;
  gWindowEvents.wheel_delta = -120;  // both in one frame: the last turn counts
  gWindowEvents.mouse_moved = 0x80;
  Frame();
  EXPECT_EQ(KeyCounter(kKeyWheelBackward), 1);
  EXPECT_EQ(KeyCounter(kKeyWheelForward), -1);
  EXPECT_EQ(KeyCounter(kKeyMouseMoved), 1);
  EXPECT_EQ(gWindowEvents.wheel_delta, 0);
  Frame();
  EXPECT_EQ(KeyCounter(kKeyWheelBackward), -1);
  EXPECT_EQ(KeyCounter(kKeyMouseMoved), -1);
  // With the mouse switched off its keys stand still and the events are dropped, not kept for
  // later.
  gInputSwitches.cursor_switch = 0;
  gWindowEvents.wheel_delta = 120;
  Frame();
  EXPECT_EQ(KeyCounter(kKeyWheelForward), -2);
  gInputSwitches.cursor_switch = 1;
  Frame();
  EXPECT_EQ(KeyCounter(kKeyWheelForward), -3);
}

TEST_F(InputTest, WithoutAnActiveWindowEveryKeyIsReleasedAndTheSystemToo) {
  Hold(kKeyA, true);
  Hold(kKeyLeftButton, true);
  Frame();
  main_->active = 0;
  Frame();
  EXPECT_EQ(KeyCounter(kKeyA), -1);
  EXPECT_EQ(KeyCounter(kKeyLeftButton), -1);
  EXPECT_EQ(KeyCounter(kAnyKey), -1);
  EXPECT_GE(gHeadlessInput.keyboard_clears, 1u);
  EXPECT_EQ(gHeadlessInput.keys[kKeyA], 0);
  // A minimised window loses its active byte in the poll.
  main_->active = 1;
  gHeadlessPlatform.window_minimised = true;
  Frame();
  EXPECT_EQ(main_->active, 0);
}

TEST_F(InputTest, TheCursorIsInThePicturesPixels) {
  struct Case {
    const char* name;
    int32_t frame_width, frame_height, offset_x, offset_y;
    int32_t client_x, client_y;  // where the cursor is in the client area
    int32_t x, y;                // the picture's pixel
    uint8_t outside_image, outside_client;
  };
  const Case cases[] = {
      {"unscaled", 640, 480, 0, 0, 10, 20, 10, 20, 0, 0},
      {"unscaled, right of it", 640, 480, 0, 0, 640, 20, 640, 20, 1, 1},
      {"doubled", 1280, 960, 0, 0, 21, 41, 10, 20, 0, 0},
      // Maximised to 1920 x 1080: the picture is scaled to 1440 x 1080, 240 from the left.
      {"maximised", 1440, 1080, 240, 0, 240 + 18, 45, 8, 20, 0, 0},
      {"maximised, on the border", 1440, 1080, 240, 0, 100, 45, -62, 20, 1, 0},
      {"maximised, beyond the border", 1440, 1080, 240, 0, -5, 45, -108, 20, 1, 1},
      // Full screen without scaling: the picture is centred on the display.
      {"full screen", 640, 480, 640, 300, 640 + 10, 300 + 20, 10, 20, 0, 0},
      {"full screen, in the border", 640, 480, 640, 300, 600, 300, -40, 0, 1, 0},
      // No frame size: positions are not scaled.
      {"no frame", 0, 0, 0, 0, 10, 20, 10, 20, 0, 0},
  };
  for (const Case& c : cases) {
    gFrame.width = c.frame_width;
    gFrame.height = c.frame_height;
    gFrame.present_offset_x = c.offset_x;
    gFrame.present_offset_y = c.offset_y;
    CursorAt(100 + c.client_x, 50 + c.client_y);
    Frame();
    EXPECT_EQ(main_->cursor_x, c.x) << c.name;
    EXPECT_EQ(main_->cursor_y, c.y) << c.name;
    EXPECT_EQ(main_->outside_image, c.outside_image) << c.name;
    EXPECT_EQ(main_->outside_client, c.outside_client) << c.name;
  }
  // A sub-window takes no offsets; one without a window is at 0, 0 and outside.
  WindowRecord* sub = gWindowRecords[1];
  sub->x = 0;
  sub->y = 0;
  sub->width = 200;
  sub->height = 100;
  sub->handle = sub;
  CursorAt(150, 120);
  Frame();
  EXPECT_EQ(sub->cursor_x, 150);
  EXPECT_EQ(sub->outside_image, 1);
  EXPECT_EQ(gWindowRecords[2]->outside_client, 1);
  EXPECT_EQ(gWindowRecords[2]->cursor_x, 0);
}

TEST_F(InputTest, JoysticksReadCentredWhenUnpluggedAndAreAskedOnceASecond) {
  gHeadlessInput.joystick_slots = 16;
  ASSERT_EQ(InitJoysticks(), 1);
  gInputSwitches.joystick_polling = 1;
  gHeadlessInput.plugged[0] = true;
  const struct {
    uint32_t x, y;
    bool up, down, left, right;
  } axes[] = {{32767, 32767, false, false, false, false},
              {32766, 32767, false, false, true, false},
              {32767, 32768, false, true, false, false},
              {65535, 0, true, false, false, true}};
  for (const auto& a : axes) {
    gHeadlessInput.joysticks[0] = {a.x, a.y, 1u << 31};
    Frame();
    EXPECT_EQ(KeyCounter(kJoystickFirstKey + 0) > 0, a.up) << a.x << "," << a.y;
    EXPECT_EQ(KeyCounter(kJoystickFirstKey + 1) > 0, a.down) << a.x << "," << a.y;
    EXPECT_EQ(KeyCounter(kJoystickFirstKey + 2) > 0, a.left) << a.x << "," << a.y;
    EXPECT_EQ(KeyCounter(kJoystickFirstKey + 3) > 0, a.right) << a.x << "," << a.y;
    EXPECT_GT(KeyCounter(kJoystickFirstKey + 4 + 31), 0);
  }
  // Unplugged: the last reading is dropped, every empty slot reads centred without buttons.
  gHeadlessInput.plugged[0] = false;
  Frame();
  for (int key = kJoystickFirstKey; key < kJoystickFirstKey + 16 * kKeysPerJoystick; ++key)
    ASSERT_LE(KeyCounter(key), 0) << key;
  for (int key = kJoystickFirstKey + kKeysPerJoystick; key < kKeyCodeCount; ++key)
    ASSERT_EQ(KeyPressCount(key), 0u) << key;
  // Unplugged slots are asked again at most once a second.
  const uint32_t reads = gHeadlessInput.joystick_reads;
  for (int f = 0; f < 59; ++f) {
    gHeadlessPlatform.time_ms += 16;
    Frame();
  }
  EXPECT_EQ(gHeadlessInput.joystick_reads, reads);
  gHeadlessPlatform.time_ms += 100;
  Frame();
  EXPECT_EQ(gHeadlessInput.joystick_reads, reads + 16);
  // Without slots there is nothing to poll.
  gHeadlessInput.joystick_slots = 0;
  EXPECT_EQ(InitJoysticks(), 0);
}

// A keyboard press hides the cursor once the delay has passed; each mouse activity chosen to show
// it shows it again, the others leave it hidden.
TEST_F(InputTest, TheCursorHidesAfterTypingAndShowsOnChosenMouseActivity) {
  struct Activity {
    const char* name;
    void (*act)(WindowRecord* main);
    uint8_t WindowRecord::*reshow;
  };
  const Activity activities[] = {
      {"move", [](WindowRecord*) { gWindowEvents.mouse_moved = 0x80; },
       &WindowRecord::reshow_on_move},
      {"button", [](WindowRecord*) { Hold(kKeyMiddleButton, true); },
       &WindowRecord::reshow_on_button},
      {"wheel", [](WindowRecord*) { gWindowEvents.wheel_delta = -120; },
       &WindowRecord::reshow_on_wheel},
  };
  for (bool chosen : {true, false}) {
    for (const Activity& a : activities) {
      SCOPED_TRACE(a.name);
      SCOPED_TRACE(chosen);
      // The clock is about to wrap: the delay is measured across it.
      gHeadlessPlatform.time_ms = 0xFFFFF000u;
      gFramePacing.frame_time = gHeadlessPlatform.time_ms;
      Hold(kKeyA, true);
      Frame();
      Hold(kKeyA, false);
      gFramePacing.frame_time += 2500;
      Frame();
      EXPECT_EQ(gCursor.visible, 1);
      gFramePacing.frame_time += 1;
      Frame();
      EXPECT_EQ(gCursor.visible, 0);
      EXPECT_EQ(gHeadlessInput.cursor_display_count, -1);
      main_->*a.reshow = chosen ? 1 : 0;
      a.act(main_);
      Frame();
      EXPECT_EQ(gCursor.visible, chosen ? 1 : 0);
      EXPECT_EQ(gHeadlessInput.cursor_display_count, chosen ? 0 : -1);
      // Back to a shown cursor for the next case.
      main_->*a.reshow = 1;
      Hold(kKeyMiddleButton, false);
      CursorRequestShow();
      CursorApply();
      Frame();
      ASSERT_EQ(gHeadlessInput.cursor_display_count, 0);
      main_->auto_hide_armed = 0;
    }
  }
  // Leaving the picture shows it too, and so does the full-screen menu bar coming up, even with
  // every activity switched off.
  main_->reshow_on_move = main_->reshow_on_button = main_->reshow_on_wheel = 0;
  const struct {
    const char* name;
    void (*show)();
  } shows[] = {{"leaving", [] { CursorAt(100 + 700, 60); }},
               {"menu bar", [] { gLoop.menu_bar_shown = 1; }}};
  for (const auto& show : shows) {
    SCOPED_TRACE(show.name);
    CursorAt(110, 60);
    gLoop.menu_bar_shown = 0;
    gFramePacing.frame_time = gHeadlessPlatform.time_ms;
    Hold(kKeyA, true);
    Frame();
    Hold(kKeyA, false);
    gFramePacing.frame_time += 3000;
    Frame();
    EXPECT_EQ(gCursor.visible, 0);
    show.show();
    Frame();
    EXPECT_EQ(gCursor.visible, 1);
    EXPECT_EQ(gHeadlessInput.cursor_display_count, 0);
  }
}

}  // namespace
}  // namespace qv
