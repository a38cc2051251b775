// The window commands as scripts use them, over the headless window verbs (which record each
// change of a window): the order of the window command's steps, its refusals and what the steps
// before a refusal leave done, layer roots shared between windows, hiding, and the screen settings
// with the game timers on a fixed clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell.h"
#include "app/world.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/error_numbers.h"
#include "foundation/frame_pacing.h"
#include "foundation/platform.h"
#include "foundation/startup.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "script/system_vars.h"
#include "shell/menu_recorder.h"
#include "tests/unit/cg_script_fixture.h"
#include "tests/unit/error_capture.h"

namespace qv {
namespace {

class WindowCommandsTest : public CgScriptFixture {
 protected:
  void SetUp() override {
    CgScriptFixture::SetUp();
    ASSERT_EQ(CreateWindowRecords(), 0);
    WindowRecord* main = gWindowRecords[0];
    main->width = 64;
    main->height = 32;
    SetupWindowRecord(main, "main");
    ASSERT_EQ(AttachMainWindowLayerRoot(), 0);
    WindowExists[0] = 1;
    gSystemCaps.screen_width = 1920;
    gSystemCaps.screen_height = 1080;
    gNullShell = NullShell();
    gNullShell.record = true;
    menus_.Reset();
    gMenuBuilder = &menus_;
  }
  void TearDown() override {
    gNullShell = NullShell();
    gMenuBuilder = nullptr;
    gMenuBarSets = {};
    CgScriptFixture::TearDown();
  }
  // Runs the lines as the start of the main script; returns the verbs they asked for.
  std::vector<std::string> Run(const std::string& lines) {
    gNullShell.calls.clear();
    RunMain("label SYSTEM_START\n" + lines);
    return gNullShell.calls;
  }
  using Calls = std::vector<std::string>;
  RecordingMenuBuilder menus_;
};

TEST_F(WindowCommandsTest, StepsRunInTheirOwnOrderWhateverTheScriptsOrder) {
  const Calls calls = Run(
      "window(window = 1, frame = 1, maximize = 0, minimize = 1, foreground = 1, maximize_box = 1, "
      "flash = 3, flash_time = 50, close_mode = 3, minimize_allowed = 0, maximize_allowed = 1, "
      "z = 1, y = 20, x = 10, shown = 1, opacity = 128, title = \"Sub\")\n");
  EXPECT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_EQ(calls,
            (Calls{"CreateScriptWindow 1 128 128", "SetWindowTitleText 1",
                   "MoveScriptWindow 1 10 0", "MoveScriptWindow 1 10 20", "SetWindowZOrder 1 1",
                   "FlashScriptWindow 1 3 50", "SetMaximizeBox 1 1", "BringWindowToForeground 1",
                   "MinimizeAndHideWindow 1", "ToggleWindowMaximize 1 0", "SetSizingFrame 1 1"}));
  const WindowRecord& r = *gWindowRecords[1];
  EXPECT_EQ(WindowExists[1], 1);
  EXPECT_STREQ(r.title, "Sub");
  EXPECT_EQ(r.opacity, 128u);
  EXPECT_EQ(r.shown, 1);  // a new sub-window is shown already: no second show
  EXPECT_EQ(r.close_mode, kCloseOnly);
  EXPECT_EQ(r.maximize_allowed, 1);
  EXPECT_EQ(r.minimize_allowed, 0);
  EXPECT_EQ(gEngineConfig.resizable, 1);

  // Once made, sizes resize it in place, an empty title is a blank and fits leave the record.
  EXPECT_EQ(Run("window(window = 1, width = 320, height = 200, title = \"\")\n"),
            (Calls{"ResizeWindowClient 1 320 200", "SetWindowTitleText 1"}));
  EXPECT_STREQ(r.title, " ");
  EXPECT_EQ(r.client_rect[2], 320);
  EXPECT_EQ(Run("window(window = 1, fit_width = 160, fit_height = 5000)\n"),
            (Calls{"ResizeWindowClient 1 160 100", "ResizeWindowClient 1 1728 1080"}));
  EXPECT_EQ(r.width, 320);
  // A size counts by its low 32 bits, as the argument's check reads it.
  EXPECT_EQ(Run("window(window = 1, width = 4294967396)\n"),
            (Calls{"ResizeWindowClient 1 100 200"}));
  EXPECT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
}

TEST_F(WindowCommandsTest, RefusalsKeepTheStepsBeforeThem) {
  struct Case {
    const char* line;
    uint32_t error;
  } cases[] = {
      // A new window needs its title; the number stays unused.
      {"window(window = 2, x = 5)", kErrWindowNeedsTitle},
      {"window(window = 0, title = \"T\", z = 3)", kErrWindowArgRefused},
      {"window(window = 0, title = \"T\", close_mode = 3, x = 9)", kErrWindowArgRefused},
      {"window(window = 0, title = \"T\", layer_root = \"none/\")", kErrObjectNotFound},
      {"window(window = 0, title = \"T\", shape = \"none\")", kErrObjectNotFound},
      {"window(window = 0, title = \"T\", hit_test = \"none\")", kErrObjectNotFound},
      {"window(window = 0, title = \"T\", menu = \"none\")", kErrObjectNotFound},
      {"window(window = 1, width = 0, title = \"T\")", kErrArgOutOfRange},
      {"window_hide(window = 0)", kErrHideMainWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Run(std::string(c.line) + "\n");
    EXPECT_EQ(gErrorReport.last_number, c.error);
    EXPECT_NE(TakeReportedError(), "");
  }
  EXPECT_EQ(WindowExists[2], -1);
  EXPECT_EQ(WindowExists[1], -1);
  // The title was set before each refusal of window 0; the refused close mode is stored.
  EXPECT_STREQ(gWindowRecords[0]->title, "T");
  EXPECT_EQ(gWindowRecords[0]->close_mode, 3);
  EXPECT_EQ(gWindowRecords[0]->x, 9);
  // The missing root left window 0's own root shown and guarded.
  EXPECT_EQ(PayloadOf(gWindowRecords[0]->layer_root)->window_root, 1);
}

TEST_F(WindowCommandsTest, SizesCountOnlyWhileTheMainWindowShowsTheGameAtItsSize) {
  gDisplay.full_screen_active = 1;
  EXPECT_EQ(Run("window(window = 3, title = \"S\", width = 300, height = 200, fit_width = 50)\n"),
            (Calls{"CreateScriptWindow 3 128 128", "SetWindowTitleText 3"}));
  gDisplay.full_screen_active = 0;
  // Fits on a window never made, or closed, are skipped.
  EXPECT_EQ(Run("window(window = 2, fit_width = 50, title = \"S\", height = 90)\n"),
            (Calls{"CreateScriptWindow 2 128 90", "SetWindowTitleText 2"}));
  WindowExists[2] = -1;
  gWindowRecords[2]->width = 0;
  Run("window(window = 2, fit_width = 50, fit_height = 50)\n");
  EXPECT_EQ(gErrorReport.last_number, kErrWindowNeedsTitle);
  EXPECT_NE(TakeReportedError(), "");
}

TEST_F(WindowCommandsTest, ALayerRootStaysGuardedWhileAnyWindowShowsIt) {
  Run("cg(name = \"sub/\", width = 32, height = 16, order = 1)\n"
      "window(window = 1, title = \"A\", layer_root = \"sub/\")\n"
      "window(window = 0, layer_root = \"sub/\")\n"
      "window(window = 1, layer_root = \":W0/\")\n");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  ObjectNode* sub = gWindowRecords[0]->layer_root;
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(PayloadOf(sub)->window_root, 1);  // window 0 still shows it
  EXPECT_EQ(PayloadOf(sub)->full_dirty, 1);
  ObjectNode* w0 = gWindowRecords[1]->layer_root;
  EXPECT_EQ(PayloadOf(w0)->window_root, 1);
  Run("window(window = 0, layer_root = \":W0/\")\n");
  EXPECT_EQ(PayloadOf(sub)->window_root, 0);

  // A folder without pixels cannot be shown: a box, the run stops, the window shows nothing.
  Run("cg(name = \"empty/\", width = 0, height = 0, order = 2)\n");
  TakeReportedError();
  if (ObjectNode* empty = FindObjectByPath(&gObjects.layers.root, "empty", FindMode::kFolder)) {
    Run("window(window = 1, layer_root = \"empty/\")\n");
    EXPECT_EQ(StopFlag.load(), 1);
    EXPECT_EQ(gWindowRecords[1]->layer_root, nullptr);
    EXPECT_EQ(PayloadOf(empty)->window_root, 0);
    StopFlag = 0;
  }
}

TEST_F(WindowCommandsTest, MenuBarKeepsTheResolvedPathAndShapeFailureEndsTheTurn) {
  Run("menu(path = \"bar/\", caption = \"Bar\", order = 1)\n"
      "menu(path = \"bar/quit\", caption = \"Quit\", order = 1, id = 9)\n"
      "window(window = 0, menu = \"bar/\")\n");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_STREQ(gWindowRecords[0]->menu_path, "M0/bar");
  EXPECT_NE(menus_.bars[0], 0u);
  Run("window(window = 0, menu = \"\")\n");
  EXPECT_STREQ(gWindowRecords[0]->menu_path, "");
  EXPECT_EQ(menus_.bars[0], 0u);

  // A shape that cannot be made ends the task's turn without an error: the next line waits for
  // the next pass.
  gNullShell.answers["ShapeMainWindow"] = -1;
  WritePicture("a.bmp", 8, 8, 0);
  Run("global int after = 0\n"
      "cg(name = \"mask\", file = \"a.bmp\", order = 3)\n"
      "window(window = 2, title = \"S\", shape = \"mask\", hit_test = \"mask\")\n"
      "after = 1\n");
  EXPECT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_EQ(VarGetIntElement(1000, 0), 0);
  EXPECT_EQ(gWindowControl.hit_test_enabled, 0);
  RunPass();
  EXPECT_EQ(VarGetIntElement(1000, 0), 1);
}

TEST_F(WindowCommandsTest, HideLeavesTheShownByteAndFullScreenMarksTheRootDirty) {
  EXPECT_EQ(Run("window_hide(window = 1)\nwindow(window = 1, title = \"A\")\n"
                "window_hide(window = 1)\nwindow(window = 1, shown = 1)\n"),
            (Calls{"ShowScriptWindow 1 0", "CreateScriptWindow 1 128 128", "SetWindowTitleText 1",
                   "ShowScriptWindow 1 0"}));
  EXPECT_EQ(gWindowRecords[1]->shown, 1);
  PayloadOf(gWindowRecords[0]->layer_root)->full_dirty = 0;
  Run("window(window = 0, full_screen = 1, maximize_box = 1)\n");
  EXPECT_EQ(gDisplay.full_screen_active, 1);
  EXPECT_EQ(PayloadOf(gWindowRecords[0]->layer_root)->full_dirty, 1);
  // Full screen: no maximise box; a repeated request changes nothing.
  EXPECT_EQ(Run("window(window = 0, full_screen = 1, maximize_box = 1)\n"),
            (Calls{"ChangeFullScreen 1"}));
  Run("window(window = 0, full_screen = 0)\n");
  EXPECT_EQ(gDisplay.full_screen_active, 0);
}

TEST_F(WindowCommandsTest, ScreenSettingsSizeTheFrameAndSwitchTheTimers) {
  gHeadlessPlatform.time_fixed = true;
  gHeadlessPlatform.time_ms = 1000;
  StartSystemClocks();
  EXPECT_EQ(gWindowControl.screen_saver_block, 1);
  gWindowRecords[0]->active = 0;
  Run("screen(saver_block = 0, run_inactive = 0, width = 320, timer2 = 0)\n");
  EXPECT_EQ(gWindowControl.screen_saver_block, 0);
  EXPECT_EQ(gScheduler.run_while_inactive, 1);  // dropped while the game is in the background
  EXPECT_EQ(gWindowRecords[0]->width, 64);      // one side alone changes nothing
  gHeadlessPlatform.time_ms += 5000;
  gWindowRecords[0]->active = 1;
  Run("screen(run_inactive = 0, width = 320, height = 240, timer2 = 1, timer1 = 1)\n");
  EXPECT_EQ(gScheduler.run_while_inactive, 0);
  EXPECT_EQ(gWindowRecords[0]->width, 320);
  EXPECT_EQ(gFrame.width, 320);
  EXPECT_EQ(gDisplay.client_height, 240);
  EXPECT_NE(gFrame.buffer, nullptr);
  gHeadlessPlatform.time_ms += 3000;
  EXPECT_EQ(ReadGameTimer(0), 8000);
  EXPECT_EQ(ReadGameTimer(1), 8000);
  EXPECT_EQ(ReadGameTimer(2), 3000);  // five seconds behind
  EXPECT_EQ(ReadGameTimer(3), 8000);

  // Maximised, the frame is fitted into the client the window has, and the window is blanked.
  gDisplay.window_maximized = 1;
  EXPECT_EQ(Run("screen(width = 100, height = 50)\n"), (Calls{"WindowClearBlack 0"}));
  EXPECT_EQ(gWindowRecords[0]->width, 100);
  EXPECT_EQ(gDisplay.client_width, 320);
}

// The picture, the client and the frame change together: full screen keeps the windowed client
// and frame aside and gives them back, while a picture size set meanwhile stays.
TEST_F(WindowCommandsTest, TheMainWindowsSizeChangesAsAWhole) {
  const Size32 windowed{64, 32};
  Run("screen(width = 64, height = 32)\n");
  Run("window(window = 0, full_screen = 1)\n");
  ASSERT_EQ(gDisplay.full_screen_active, 1);
  EXPECT_EQ(CurrentMainWindowSize().client, (Size32{1920, 1080}));
  Run("screen(width = 100, height = 50)\n");
  MainWindowSize size = CurrentMainWindowSize();
  EXPECT_EQ(size.image, (Size32{100, 50}));
  EXPECT_EQ(size.client, (Size32{1920, 1080}));
  EXPECT_EQ(size.frame, (Size32{gFrame.width, gFrame.height}));
  Run("window(window = 0, full_screen = 0)\n");
  size = CurrentMainWindowSize();
  EXPECT_EQ(size.image, (Size32{100, 50}));
  EXPECT_EQ(size.client, windowed);
  EXPECT_EQ(size.frame, windowed);
  // A window command's size for window 0 is the picture's; the client follows the window's
  // own sizing once the window has its new size.
  Run("window(window = 0, width = 80, height = 40)\n");
  size = CurrentMainWindowSize();
  EXPECT_EQ(size.image, (Size32{80, 40}));
  EXPECT_EQ(size.client, windowed);
}

}  // namespace
}  // namespace qv
