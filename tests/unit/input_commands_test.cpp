// Input as scripts see it: the mouse command's switches, and the key, cursor and event system
// variables read and written by compiled scripts.
#include <gtest/gtest.h>

#include <string>

#include "foundation/key_counters.h"
#include "foundation/window.h"
#include "input/input.h"
#include "script/variables.h"
#include "tests/unit/script_engine_fixture.h"
#include "tools/script_compiler/script_compiler.h"

namespace qv {
namespace {

constexpr int kEnter = 13;
// The writer's key table: codes 0-7, then the polled keys (8, 9, 13, ...).
constexpr int kEnterByte = 10;

class InputCommandsTest : public ScriptEngineFixture {};

TEST_F(InputCommandsTest, TheMouseSwitchHidesAndShowsTheCursorOnce) {
  RegisterKeyCounterOps();
  RunMain(
      "label SYSTEM_START\n"
      "mouse(keyboard = 0, joystick = 1, mouse = 0)\n"
      "mouse(mouse = 0)\n");
  EXPECT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_EQ(gInputSwitches.keyboard_polling, 0);
  EXPECT_EQ(gInputSwitches.joystick_polling, 1);
  EXPECT_EQ(gInputSwitches.cursor_switch, 0);
  PollInputDevices();
  EXPECT_EQ(gHeadlessInput.cursor_display_count, -1);
  EXPECT_EQ(gHeadlessInput.cursor_calls, 1u);
  // The keyboard is off: its keys stand still.
  EXPECT_EQ(KeyCounter(kEnter), 0);
  RunMain("label SYSTEM_START\nmouse(mouse = 1)\nmouse(mouse = 1)\n");
  PollInputDevices();
  EXPECT_EQ(gHeadlessInput.cursor_display_count, 0);
  EXPECT_EQ(gHeadlessInput.cursor_calls, 2u);
}

// The display count stays balanced when the switch meets a cursor the engine already hid, and when
// a frame asks to hide and to show again before the request is applied.
TEST_F(InputCommandsTest, TheMouseSwitchKeepsTheDisplayCountBalanced) {
  gCursor.visible = 0;  // hidden by the auto-hide
  gHeadlessInput.cursor_display_count = -1;
  RunMain("label SYSTEM_START\nmouse(mouse = 0)\n");
  PollInputDevices();
  EXPECT_EQ(gHeadlessInput.cursor_display_count, -1);
  RunMain("label SYSTEM_START\nmouse(mouse = 1)\nmouse(mouse = 0)\nmouse(mouse = 1)\n");
  PollInputDevices();
  EXPECT_EQ(gCursor.visible, 1);
  EXPECT_EQ(gHeadlessInput.cursor_display_count, 0);
  RunMain("label SYSTEM_START\nmouse(mouse = 0)\nmouse(mouse = 1)\n");
  PollInputDevices();
  EXPECT_EQ(gHeadlessInput.cursor_display_count, 0);
  EXPECT_EQ(gHeadlessInput.cursor_calls, 1u);
}

TEST_F(InputCommandsTest, KeyCursorAndEventVariablesReadAndWrite) {
  ASSERT_EQ(CreateWindowRecords(), 0);
  gWindowRecords[0]->cursor_x = 12;
  gWindowRecords[0]->cursor_y = 34;
  gWindowRecords[2]->cursor_x = 56;
  gKeyCounters.state[kEnter] = kKeyPressed;
  gKeyCounters.counter[kEnter] = 3;
  gKeyCounters.press_count[kEnter] = 4;
  gWindowEvents.last_key_down = kEnter;
  const std::string enter = std::to_string(147 + kEnterByte);
  const std::string enter_presses = std::to_string(281 + kEnterByte);
  RunMain(
      "global int r[12] = 0\n"
      "label SYSTEM_START\n"
      "r[0] = sys[144][13]\n"
      "r[1] = sys[" +
      enter +
      "]\n"
      "r[2] = sys[" +
      enter_presses +
      "]\n"
      "r[3] = sys[133] + sys[134] * 1000\n"
      "r[4] = sys[138]\n"
      "r[5] = sys[136]\n"
      "r[6] = sys[145]\n"
      // A released key takes only a negative value: joystick 15's last button.
      "sys[280][511] = 9\n"
      "r[7] = sys[280][511]\n"
      // A held key takes only a positive value.
      "sys[144][13] = -2\n"
      "r[8] = sys[144][13]\n"
      "sys[" +
      enter_presses +
      "] = 0\n"
      "sys[117] = 258\n"
      "r[9] = sys[117]\n"
      "sys[146] = 4\n"
      "r[10] = sys[146]\n"
      "r[11] = sys[15]\n");
  EXPECT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  const int64_t expected[] = {3, 3, 4, 12012, 34, 56, kEnter, 0, 0, 2, 4, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(VarGetIntElement(1000, i), expected[i]) << i;
  EXPECT_EQ(KeyPressCount(kEnter), 0u);
  EXPECT_EQ(gWindowEvents.maximize_request, 2);
}

}  // namespace
}  // namespace qv
