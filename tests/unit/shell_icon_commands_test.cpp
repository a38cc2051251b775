// The cursor and tray-icon commands as scripts use them, over the headless shell: the cursor's
// visibility requests, its position in a scaled picture, cursors and tray icons made from pictures
// (the old one replaced only after the new one is in use), and the tray menu.
#include <gtest/gtest.h>

#include <string>

#include "app/menu_bar.h"
#include "commands/shell_icon_commands.h"
#include "foundation/engine_config.h"
#include "foundation/main_loop.h"
#include "foundation/platform.h"
#include "foundation/window.h"
#include "input/input.h"
#include "shell/menu_build.h"
#include "shell/menu_recorder.h"
#include "shell/shell_icons.h"
#include "tests/unit/cg_script_fixture.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/headless_log_capture.h"

namespace qv {
namespace {

class ShellIconCommandsTest : public CgScriptFixture {
 protected:
  void SetUp() override {
    CgScriptFixture::SetUp();
    ASSERT_EQ(CreateWindowRecords(), 0);
    main_ = gWindowRecords[0];
    main_->x = 100;
    main_->y = 50;
    main_->width = 640;
    main_->height = 480;
    main_->handle = main_;  // any handle: the headless window is its record
    main_->active = 1;
  }
  void TearDown() override {
    DestroyMenus();
    gMenuBuilder = nullptr;
    CgScriptFixture::TearDown();
  }

  WindowRecord* main_ = nullptr;
  HeadlessShellIcons& shell_ = gHeadlessShellIcons;
};

TEST_F(ShellIconCommandsTest, ModesAskForTheCursorOnlyWhenItsVisibilityChanges) {
  unchecked_args_ = true;  // values out of range on purpose: what the command itself does
  struct Step {
    int mode;
    uint8_t armed_before;  // the cursor hid itself after typing
    int32_t display_count;
    uint8_t auto_hide, armed;
  };
  const Step steps[] = {
      {0, 0, -1, 0, 0},  // hidden at once, automatic hiding off
      {0, 0, -1, 0, 0},  // hiding it twice hides it once
      {1, 0, 0, 1, 0},   // shown, then hides itself
      {2, 0, 0, 0, 0},   // already shown: no call
      {0, 0, -1, 0, 0},
      // Hidden by the automatic hiding: mode 1 leaves it to come back with the mouse.
      {1, 1, -1, 1, 1},
      {2, 1, 0, 0, 0},
  };
  for (const Step& step : steps) {
    main_->auto_hide_armed = step.armed_before;
    Run("cursor(mode = " + std::to_string(step.mode) + ")\n");
    CursorApply();
    EXPECT_EQ(gHeadlessInput.cursor_display_count, step.display_count) << step.mode;
    EXPECT_EQ(gCursor.visible, step.display_count == 0 ? 1 : 0) << step.mode;
    EXPECT_EQ(gCursor.auto_hide, step.auto_hide) << step.mode;
    EXPECT_EQ(main_->auto_hide_armed, step.armed) << step.mode;
  }
  Run("cursor(hide_delay = 700, show_on_move = 0, show_on_button = 257, show_on_wheel = 0)\n");
  EXPECT_EQ(gCursor.hide_delay, 700);
  EXPECT_EQ(main_->reshow_on_move, 0);
  EXPECT_EQ(main_->reshow_on_button, 1);
  EXPECT_EQ(main_->reshow_on_wheel, 0);
  EXPECT_EQ(TakeReportedError(), "");
}

TEST_F(ShellIconCommandsTest, ThePositionLandsOnThePicturesPixelAsTheInputPollReadsIt) {
  struct Case {
    const char* name;
    int32_t frame_width, frame_height, offset_x, offset_y;
  };
  const Case cases[] = {
      {"unscaled", 640, 480, 0, 0},
      {"doubled", 1280, 960, 0, 0},
      {"maximised, centred", 1440, 1080, 240, 0},
      {"full screen, unscaled and centred", 640, 480, 640, 300},
  };
  for (const Case& c : cases) {
    gFrame.width = c.frame_width;
    gFrame.height = c.frame_height;
    gFrame.present_offset_x = c.offset_x;
    gFrame.present_offset_y = c.offset_y;
    Run("cursor(x = 8, y = 21)\n");
    EXPECT_EQ(main_->cursor_x, 8) << c.name;
    UpdateCursorState();
    PollInputDevices();
    EXPECT_EQ(main_->cursor_x, 8) << c.name;
    EXPECT_EQ(main_->cursor_y, 21) << c.name;
    // One coordinate alone keeps the other.
    Run("cursor(y = 30)\n");
    UpdateCursorState();
    PollInputDevices();
    EXPECT_EQ(main_->cursor_x, 8) << c.name;
    EXPECT_EQ(main_->cursor_y, 30) << c.name;
  }
  EXPECT_EQ(PictureToClient(INT64_MAX, 1440, 640, 240), INT32_MAX);
  EXPECT_EQ(PictureToClient(INT64_MIN, 1440, 640, 240), INT32_MIN);
}

TEST_F(ShellIconCommandsTest, APictureCursorReplacesTheOldOneOnlyOnceItIsInUse) {
  HeadlessLogCapture log;
  Run("cg(name = \"a/\", width = 24, height = 16, order = 1)\n"
      "cg(name = \"b/\", width = 32, height = 32, order = 2)\n"
      "cursor(cg = \"a/\", hotspot_x = 65539, hotspot_y = 5)\n");
  ASSERT_EQ(TakeReportedError(), "");
  const IconHandle first = gCursorShape.custom_cursor;
  ASSERT_NE(first, 0u);
  EXPECT_EQ(shell_.current_cursor, first);
  EXPECT_EQ(shell_.last_width, 24);
  EXPECT_EQ(shell_.last_height, 16);
  EXPECT_EQ(shell_.last_hotspot_x, 3);
  EXPECT_EQ(shell_.last_hotspot_y, 5);

  Run("cursor(cg = \"b\")\n");
  EXPECT_NE(gCursorShape.custom_cursor, first);
  EXPECT_EQ(shell_.current_cursor, gCursorShape.custom_cursor);
  EXPECT_EQ(shell_.last_hotspot_x, 0);  // the top-left corner when none is given
  EXPECT_EQ(shell_.destroyed, 1u);
  EXPECT_EQ(shell_.destroyed_while_current, 0u);

  // A cursor that cannot be made says so and leaves the old one; a path naming nothing does
  // nothing.
  const IconHandle second = gCursorShape.custom_cursor;
  shell_.fail_next = IconFailure::kIcon;
  Run("cursor(cg = \"a\")\ncursor(cg = \"none\")\n");
  EXPECT_EQ(gCursorShape.custom_cursor, second);
  EXPECT_EQ(shell_.current_cursor, second);
  EXPECT_EQ(shell_.made, 2u);
  EXPECT_NE(log.Read().find("msgbox\tcaption=\ttext=CURSOR CreateIconIndirect "), std::string::npos)
      << log.Read();

  // Standard shapes by number; any other number is the arrow.
  Run("cursor(shape = 11)\n");
  EXPECT_EQ(shell_.current_cursor, 0x10000u + 32649);
  Run("cursor(shape = 14)\n");
  EXPECT_EQ(shell_.current_cursor, 0x10000u + 32512);
  EXPECT_EQ(TakeReportedError(), "");
}

TEST_F(ShellIconCommandsTest, TheTrayIconTakesA16By16PictureATooltipAndAMenu) {
  HeadlessLogCapture log;
  CreateMenuBarWindow();  // the headless menus
  gHeadlessPlatform.cursor_x = 300;
  gHeadlessPlatform.cursor_y = 200;
  // 62 bytes, then a double-byte character that would be cut in half at 63.
  const std::string tooltip = std::string(62, 'a') + "あいう";
  Run("cg(name = \"ico/\", width = 16, height = 16, order = 1)\n"
      "cg(name = \"big/\", width = 32, height = 16, order = 2)\n"
      "menu(path = \"tray/\", caption = \"T\", order = 1)\n"
      "menu(path = \"tray/show\", caption = \"Show\", order = 1, id = 5)\n"
      "menu(path = \"tray/end\", caption = \"End\", order = 2, id = 6)\n"
      "tray_icon(show = 1, tooltip = \"" +
      tooltip + "\", cg = \"ico\", menu = \"tray/\")\n");
  ASSERT_EQ(TakeReportedError(), "");
  EXPECT_EQ(shell_.tray_adds, 1u);
  const IconHandle icon = gTrayIcon.custom_icon;
  EXPECT_NE(icon, 0u);
  EXPECT_EQ(shell_.tray_icon, icon);
  EXPECT_EQ(shell_.tray_tooltip, std::string(62, 'a'));
  EXPECT_EQ(gTrayIcon.tooltip, tooltip);

  // A click on the icon shows the tray menu at the end of the frame.
  gLoop.pending_popup_menu = kTrayMenuSet;
  gLoop.popup_x = 300;
  gLoop.popup_y = 200;
  ShowPendingPopupMenu();
  EXPECT_NE(
      log.Read().find("popup\tset=2\tx=300\ty=200\tanswer=0\titem=0,5,-,Show\titem=0,6,-,End"),
      std::string::npos)
      << log.Read();

  // The wrong size says so and shows the program's icon; the old icon goes once replaced.
  Run("tray_icon(show = 1, cg = \"big\")\n");
  EXPECT_EQ(shell_.tray_changes, 1u);
  EXPECT_EQ(shell_.tray_icon, 0u);
  EXPECT_EQ(shell_.tray_tooltip, std::string(62, 'a'));
  EXPECT_EQ(shell_.destroyed, 1u);
  EXPECT_EQ(shell_.destroyed_while_current, 0u);
  EXPECT_NE(log.Read().find("text=ICON ERR.\\r\\n"), std::string::npos) << log.Read();

  // A picture path that names nothing makes the command do nothing at all.
  Run("tray_icon(show = 0, tooltip = \"x\", cg = \"none\")\n");
  EXPECT_EQ(gTrayIcon.shown, 1);
  EXPECT_EQ(gTrayIcon.tooltip, tooltip);

  Run("tray_icon(show = 1, cg = \"ico\")\ntray_icon(show = 0)\n");
  EXPECT_EQ(gTrayIcon.shown, 0);
  EXPECT_EQ(shell_.tray_deletes, 1u);
  EXPECT_EQ(shell_.destroyed, 2u);
  EXPECT_EQ(shell_.destroyed_while_current, 0u);
  TrayIconRemove();  // as window 0's destruction does: nothing more is removed
  EXPECT_EQ(shell_.tray_deletes, 1u);
  EXPECT_EQ(TakeReportedError(), "");
}

}  // namespace
}  // namespace qv
