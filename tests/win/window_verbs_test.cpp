// The window command's verbs on real windows: a sub-window made at the origin with its own class,
// resized keeping its top-left corner, made topmost and back, its maximise box and sizing frame
// toggled without its client moving, minimised out of sight and restored; and a closed window
// left alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/engine_reset.h"
#include "app/window_verbs.h"
#include "app/window_win32.h"
#include "foundation/display_state.h"
#include "foundation/win32_state.h"
#include "foundation/window.h"
#include "tests/win/main_window.h"

namespace qv {
namespace {

constexpr const char* kMainClass = "qv_verbs_main";
constexpr const char* kSubClass = "qv_verbs_sub_1";

class WindowVerbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    WindowRecord* main = nullptr;
    MakeMainWindow(64, 32, "main", kMainClass, SW_SHOW, &main);
    ShowWindow(WindowHandle(main), SW_SHOW);
    sub_ = gWindowRecords[1];
    sub_->width = 128;
    sub_->height = 128;
    CopyTitle("sub");
    ASSERT_EQ(CreateScriptWindow(sub_, kSubClass), 1);
    SetupWindowRecord(sub_, sub_->title);
    WindowExists[1] = 1;
  }
  void TearDown() override {
    for (WindowRecord* record : gWindowRecords) {
      if (!record || !record->handle) continue;
      record->close_mode = kCloseOnly;  // no quit message for the test thread
      DestroyWindow(WindowHandle(record));
    }
    UnregisterClassA(kMainClass, GetModuleHandleA(nullptr));
    UnregisterClassA(kSubClass, GetModuleHandleA(nullptr));
    ResetEngineState();
  }
  void CopyTitle(const char* title) { lstrcpynA(sub_->title, title, sizeof sub_->title); }
  HWND Sub() const { return WindowHandle(sub_); }
  SIZE Client() const {
    RECT rect{};
    GetClientRect(Sub(), &rect);
    return {rect.right, rect.bottom};
  }
  POINT TopLeft() const {
    RECT rect{};
    GetWindowRect(Sub(), &rect);
    return {rect.left, rect.top};
  }
  bool HasStyle(LONG bit) const { return (GetWindowLongA(Sub(), GWL_STYLE) & bit) != 0; }
  bool Topmost() const { return (GetWindowLongA(Sub(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

  WindowRecord* sub_ = nullptr;
};

TEST_F(WindowVerbsTest, SubWindowStepsOnARealWindow) {
  EXPECT_TRUE(IsWindowVisible(Sub()));
  EXPECT_EQ(TopLeft().x, 0);
  EXPECT_EQ(TopLeft().y, 0);
  EXPECT_EQ(Client().cx, 128);
  EXPECT_EQ(Client().cy, 128);
  char class_name[64] = {};
  GetClassNameA(Sub(), class_name, sizeof class_name);
  EXPECT_STREQ(class_name, kSubClass);

  MoveScriptWindow(1, 40, 30);
  sub_->width = 300;
  sub_->height = 200;
  ResizeWindowClient(1, 300, 200);
  EXPECT_EQ(Client().cx, 300);
  EXPECT_EQ(Client().cy, 200);
  EXPECT_EQ(TopLeft().x, 40);
  EXPECT_EQ(TopLeft().y, 30);

  SetWindowTitleText(1, "renamed");
  char title[32] = {};
  GetWindowTextA(Sub(), title, sizeof title);
  EXPECT_STREQ(title, "renamed");

  SetWindowZOrder(1, 1);
  EXPECT_TRUE(Topmost());
  SetWindowZOrder(1, 2);
  EXPECT_FALSE(Topmost());
  SetWindowZOrder(1, 1);
  SetWindowZOrder(1, 3);
  EXPECT_FALSE(Topmost());

  SetMaximizeBox(1, false);
  EXPECT_FALSE(HasStyle(WS_MAXIMIZEBOX));
  SetMaximizeBox(1, true);
  EXPECT_TRUE(HasStyle(WS_MAXIMIZEBOX));

  // The frame comes and goes around a client that keeps its size.
  SetSizingFrame(1, true);
  EXPECT_TRUE(HasStyle(WS_THICKFRAME));
  EXPECT_EQ(Client().cx, 300);
  EXPECT_EQ(Client().cy, 200);
  SetSizingFrame(1, false);
  EXPECT_FALSE(HasStyle(WS_THICKFRAME));
  EXPECT_EQ(Client().cx, 300);
  EXPECT_EQ(Client().cy, 200);

  MinimizeAndHideWindow(1);
  EXPECT_FALSE(IsWindowVisible(Sub()));
  EXPECT_TRUE(IsIconic(Sub()));
  gDisplay.window_maximized = 1;
  RestoreMinimizedWindow(1);
  EXPECT_FALSE(IsIconic(Sub()));
  EXPECT_EQ(gDisplay.window_maximized, 0);

  ShowScriptWindow(1, false);
  EXPECT_FALSE(IsWindowVisible(Sub()));
  ShowScriptWindow(1, true);
  EXPECT_TRUE(IsWindowVisible(Sub()));
}

TEST_F(WindowVerbsTest, AClosedWindowIsLeftAlone) {
  sub_->close_mode = kCloseOnly;
  SendMessageA(Sub(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(WindowExists[1], -1);
  EXPECT_EQ(sub_->handle, nullptr);
  ResizeWindowClient(1, 50, 50);
  SetWindowZOrder(1, 1);
  SetSizingFrame(1, true);
  MinimizeAndHideWindow(1);
  EXPECT_EQ(ShapeMainWindow(nullptr), -1);  // no image, no shape
}

// How long a script's sub-window takes to appear, beside one frame at 60 frames a second: made,
// shown and closed again, the median of nine.
TEST_F(WindowVerbsTest, BenchSubWindowCreation) {
  std::vector<double> took;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  for (int round = 0; round < 9; ++round) {
    sub_->close_mode = kCloseOnly;
    DestroyWindow(Sub());
    WindowExists[1] = -1;
    QueryPerformanceCounter(&start);
    ASSERT_EQ(CreateScriptWindow(sub_, kSubClass), 1);
    QueryPerformanceCounter(&end);
    WindowExists[1] = 1;
    took.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                   static_cast<double>(frequency.QuadPart));
  }
  std::sort(took.begin(), took.end());
  std::printf("bench: sub-window made and shown: %.2f ms (median of 9), a frame is 16.7 ms\n",
              took[4]);
  EXPECT_TRUE(IsWindowVisible(Sub()));
}

}  // namespace
}  // namespace qv
