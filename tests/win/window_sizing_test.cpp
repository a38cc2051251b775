/*
 * Sends a real window through maximise, minimise and restore, and checks that the engine's client
 * and frame sizes follow it except while it is minimised. Each command is sent, not posted, so the
 * window procedure has answered it before the next line reads the shared globals. The fixture
 * resets those globals before and after a test, and fills the window record before creating the
 * window from it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "app/display_modes_win32.h"
#include "app/engine_reset.h"
#include "app/window_win32.h"
#include "foundation/display_sizing.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/window.h"

namespace qv {
namespace {

constexpr const char* kClassName = "qv_sizing_test";

// A resizable 640 x 480 main window, windowed, on the virtual screen, moved by the system
// commands a player gives it.
class WindowSizingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    ASSERT_EQ(CreateWindowRecords(), 0);
    record_ = gWindowRecords[0];
    record_->width = 640;
    record_->height = 480;
    gEngineConfig.resizable = 1;
    SetupWindowRecord(record_, "sizing");
    ASSERT_EQ(
        CreateGameWindow(record_, GetModuleHandleA(nullptr), SW_HIDE, kClassName, record_->title),
        1);
    window_ = WindowHandle(record_);
    WindowExists[0] = 1;
    LoadMultiMonitorApi();
    gSystemCaps.screen_width = GetSystemMetrics(SM_CXSCREEN);
    gSystemCaps.screen_height = GetSystemMetrics(SM_CYSCREEN);
    gSettings.frame_scaling = 1;
    gDisplay.client_width = gFrame.width = 640;
    gDisplay.client_height = gFrame.height = 480;
    ASSERT_EQ(ReallocFrameBuffer(), 0);
  }
  void TearDown() override {
    // Set before DestroyWindow, whose messages are handled during the call. The class can be
    // unregistered only once its window is gone.
    record_->close_mode = kCloseOnly;
    DestroyWindow(window_);
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    WindowExists[0] = -1;
    ResetEngineState();
  }
  void Command(WPARAM command) { SendMessageA(window_, WM_SYSCOMMAND, command, 0); }
  Size32 Client() const {
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    RECT client;
    GetClientRect(window_, &client);
    return {client.right, client.bottom};
  }
  static Size32 Tracked() { return {gDisplay.client_width, gDisplay.client_height}; }
  static Size32 Frame() { return {gFrame.width, gFrame.height}; }
  WindowRecord* record_ = nullptr;
  HWND window_ = nullptr;
};

// The system reports an empty client for a minimised window: the sizes the engine keeps, and its
// frame buffer, wait for the window to come back.
TEST_F(WindowSizingTest, AMinimisedWindowKeepsItsSizes) {
  Command(SC_MAXIMIZE);
  ASSERT_TRUE(IsZoomed(window_));
  const Size32 maximised = Client();
  EXPECT_EQ(Tracked(), maximised);
  const Size32 fitted = Frame();
  // Cross-multiplied to avoid division: in a 1600 x 900 client, a 1200 x 900 frame gives 3600 on
  // both sides.
  EXPECT_EQ(fitted.height * 4, fitted.width * 3);  // the picture's shape, inside the client
  EXPECT_TRUE(fitted.width == maximised.width || fitted.height == maximised.height);

  // Read after maximising, so an equal count later shows that neither minimising nor coming back
  // reallocated the buffer, even at the same size.
  const uint32_t reallocations = gFrame.reallocations;
  Command(SC_MINIMIZE);
  ASSERT_TRUE(IsIconic(window_));
  EXPECT_EQ(Tracked(), maximised);
  EXPECT_EQ(Frame(), fitted);
  EXPECT_EQ(gFrame.reallocations, reallocations);

  Command(SC_RESTORE);  // back to the maximised window
  ASSERT_TRUE(IsZoomed(window_));
  EXPECT_EQ(Client(), maximised);
  EXPECT_EQ(Frame(), fitted);
  EXPECT_EQ(gFrame.reallocations, reallocations);

  // The first restore only undid the minimise; this one leaves the maximised state.
  Command(SC_RESTORE);
  ASSERT_FALSE(IsZoomed(window_));
  EXPECT_EQ(Client(), (Size32{640, 480}));
  EXPECT_EQ(Tracked(), (Size32{640, 480}));
  EXPECT_EQ(Frame(), (Size32{640, 480}));

  // The same trip from the normal state, where a single restore returns to 640 x 480.
  Command(SC_MINIMIZE);
  ASSERT_TRUE(IsIconic(window_));
  EXPECT_EQ(Tracked(), (Size32{640, 480}));
  Command(SC_RESTORE);
  EXPECT_EQ(Client(), (Size32{640, 480}));
  EXPECT_EQ(Frame(), (Size32{640, 480}));
}

}  // namespace
}  // namespace qv
