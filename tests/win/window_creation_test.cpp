/*
 * Creates real windows through CreateGameWindow and reads their styles, placement, system menu and
 * owning thread back from Windows. The fixture resets the engine state and makes the window
 * records; its Create helper then sizes one record, sets it up and turns it into a window.
 * Configuration has to be in gEngineConfig and gStartup before Create is called. The tests share
 * the global records, so a window is destroyed before its index is used again.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "app/engine_reset.h"
#include "app/window_win32.h"
#include "foundation/engine_config.h"
#include "foundation/startup.h"
#include "foundation/win32_state.h"
#include "tests/win/pump_until.h"

namespace qv {
namespace {

class WindowCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    ASSERT_EQ(CreateWindowRecords(), 0);
  }
  void TearDown() override {
    // Tests create different windows, so records without a handle are skipped. Windows go before
    // their classes, because UnregisterClassA fails while a window of the class exists; for a name
    // that was not registered it merely fails, and the result is ignored.
    for (int index = 0; index < kWindowCount; ++index) {
      WindowRecord* record = gWindowRecords[index];
      if (!record->handle) continue;
      record->close_mode = kCloseOnly;  // no quit message for the test thread
      DestroyWindow(WindowHandle(record));
    }
    for (const char* name : {"qv_create_0", "qv_create_1", "qv_create_2"})
      UnregisterClassA(name, GetModuleHandleA(nullptr));
    ResetEngineState();
  }
  HWND Create(int index, const char* class_name) {
    WindowRecord* record = gWindowRecords[index];
    record->width = 200;
    record->height = 100;
    SetupWindowRecord(record, "title");
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void; callers check the
    // handle themselves.
    EXPECT_EQ(
        CreateGameWindow(record, GetModuleHandleA(nullptr), SW_SHOW, class_name, record->title), 1);
    return WindowHandle(record);
  }
};

TEST_F(WindowCreationTest, StylesPlacementAndSystemMenu) {
  constexpr DWORD kFramedStyle =
      WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  struct Case {
    int index;
    uint8_t framed, resizable, screen_saver;
    DWORD style;     // these bits set
    DWORD ex_style;  // of WS_EX_TOPMOST and WS_EX_TOOLWINDOW, these set
    bool centred;    // else at (0, 0)
  };
  // For window 0, framed and resizable choose the style. Window 1 has the framed style without
  // WS_THICKFRAME in both its rows, and there framed goes with placement: at (0, 0) when set,
  // centred when clear.
  const Case cases[] = {
      {0, 1, 0, 0, kFramedStyle, 0, true},
      {0, 1, 1, 0, kFramedStyle | WS_THICKFRAME, 0, true},
      {0, 1, 0, 1, kFramedStyle, WS_EX_TOPMOST, true},
      {0, 0, 1, 0, WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, true},
      {1, 1, 1, 0, kFramedStyle, 0, false},
      {1, 0, 0, 0, kFramedStyle, 0, true},
  };
  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "window " << c.index << " framed " << int(c.framed) << " resizable "
                 << int(c.resizable) << " saver " << int(c.screen_saver));
    gEngineConfig.framed = c.framed;
    gEngineConfig.resizable = c.resizable;
    gStartup.screen_saver_mode = c.screen_saver;
    HWND window = Create(c.index, c.index == 0 ? "qv_create_0" : "qv_create_1");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(reinterpret_cast<WindowRecord*>(GetWindowLongPtrA(window, GWLP_USERDATA)),
              gWindowRecords[c.index]);
    EXPECT_FALSE(IsWindowVisible(window));  // created hidden whatever the show command
    const DWORD style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_EQ(style & c.style, c.style);
    // The check above only proves that the wanted bits are present. These two also catch extra
    // ones: the fifth row sets resizable but expects no WS_THICKFRAME on window 1.
    EXPECT_EQ(style & WS_THICKFRAME, c.style & WS_THICKFRAME);
    EXPECT_EQ(style & WS_POPUP, c.style & WS_POPUP);
    const DWORD ex_style = GetWindowLongA(window, GWL_EXSTYLE);
    EXPECT_EQ(ex_style & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), c.ex_style);
    EXPECT_TRUE(ex_style & WS_EX_ACCEPTFILES);

    RECT client;
    GetClientRect(window, &client);
    // The record's 200 x 100 is the client area, so borders and caption come on top of it.
    EXPECT_EQ(client.right - client.left, 200);
    EXPECT_EQ(client.bottom - client.top, 100);
    RECT frame;
    GetWindowRect(window, &frame);
    int32_t x = 0, y = 0;
    // Centring is worked out from the client size, not from the larger outer frame, yet the result
    // is compared with the frame's corner.
    if (c.centred) CenterOnWorkArea(work.left, work.top, work.right, work.bottom, 200, 100, &x, &y);
    EXPECT_EQ(frame.left, x);
    EXPECT_EQ(frame.top, y);

    // Only window 0 has the size-reset item, heading its system menu above a separator (a
    // borderless window shows no system menu).
    HMENU menu = GetSystemMenu(window, FALSE);
    if (c.index == 0 && c.framed) {
      EXPECT_EQ(GetMenuItemID(menu, 0), kSystemMenuResetItem);
      EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
      char text[64] = {};
      GetMenuStringA(menu, 0, text, sizeof(text), MF_BYPOSITION);
      EXPECT_STREQ(text, "ウィンドウサイズ初期化");
    } else {
      EXPECT_NE(GetMenuItemID(menu, 0), kSystemMenuResetItem);
    }
    gWindowRecords[c.index]->close_mode = kCloseOnly;
    DestroyWindow(window);
  }
}

TEST_F(WindowCreationTest, ASubWindowMadeAgainKeepsItsClass) {
  HWND first = Create(1, "qv_create_1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(gWindowRecords[1]->class_registered, 1);
  gWindowRecords[1]->close_mode = kCloseOnly;
  // SendMessageA returns only after the window procedure has handled the close, so the checks
  // below need no message pump.
  SendMessageA(first, WM_CLOSE, 0, 0);
  EXPECT_EQ(WindowExists[1], -1);
  EXPECT_FALSE(IsWindow(first));
  // The class is registered already: registering it again would fail and refuse the window.
  HWND second = Create(1, "qv_create_1");
  EXPECT_NE(second, nullptr);
}

// With the engine thread on, a window asked for by another thread still belongs to the window
// thread, which keeps it answering.
TEST_F(WindowCreationTest, WindowsAreMadeOnTheWindowThread) {
  ASSERT_TRUE(StartWindowThreadRunner());
  std::atomic<bool> done{false};
  HWND made = nullptr;
  std::thread engine([&] {
    gWindowRecords[2]->width = 64;
    gWindowRecords[2]->height = 48;
    SetupWindowRecord(gWindowRecords[2], "sub");
    CreateGameWindow(gWindowRecords[2], GetModuleHandleA(nullptr), SW_SHOW, "qv_create_2", "sub");
    made = WindowHandle(gWindowRecords[2]);
    done = true;
  });
  // The window thread keeps pumping, as the main loop does.
  test::PumpUntilOrEndRun([&done] { return done.load(); }, "the sub-window's creation");
  // After the join, made can be read without a race. Windows destroys a thread's windows when it
  // ends, so one owned by the engine thread would be gone by now.
  engine.join();
  StopWindowThreadRunner();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(GetWindowThreadProcessId(made, nullptr), GetCurrentThreadId());
}

}  // namespace
}  // namespace qv
