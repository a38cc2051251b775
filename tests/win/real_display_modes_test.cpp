// Full screen on a display that really changes mode: a 1920 x 1080 virtual display that also lists
// 1366 x 768, 1280 x 720 and 1024 x 768, through the system's own display-mode and monitor
// functions. tests/win/fullscreen_test.sh starts that display with a Wine prefix of its own (a
// changed mode outlives the process and becomes the desktop's) and runs these tests there; anywhere
// else they are skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/display_modes.h"
#include "app/display_modes_win32.h"
#include "app/engine_reset.h"
#include "app/window_win32.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/headless_log.h"
#include "foundation/settings.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "render/present.h"
#include "tests/win/client_pixels.h"
#include "tests/win/main_window.h"
#include "tests/win/pump_until.h"

namespace qv {
namespace {

constexpr const char* kClassName = "qv_real_display_test";
constexpr const char* kOtherTitle = "qv other program";
// The mode the tests must start from: SetUp refuses to go on from another one, and a leave is
// complete when the screen is back at this size.
constexpr Size32 kDesktop{1920, 1080};
constexpr Size32 kGame{640, 480};
// About 16.7 ms. It only turns the measured times into frames for the printed figures; no
// expectation depends on it.
constexpr double kFrameMs = 1000.0 / 60;
constexpr uint8_t kColour[4] = {0x30, 0x80, 0xC0, 0xFF};  // BGRA

// Asks the system at each call, so waits that poll it see a mode change as soon as it takes
// effect.
Size32 ScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }
// A client rectangle starts at 0, 0, so its right and bottom are the width and height.
Size32 ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}
RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Gives position and size, so RECT{0, 0, 1280, 720} reads "0,0 1280x720". Comparing two such
// strings makes a failed expectation print both rectangles in readable form.
std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// The counter's starting point has no meaning here; use the difference of two calls.
double NowMs() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Bits per pixel of the mode in use now. SetUp reads it before a test changes the mode; dmSize
// must be set before the call.
uint32_t DesktopColourDepth() {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  return mode.dmBitsPerPel;
}

// A titled window of a second process, as a player's other programs have.
class OtherProgram {
 public:
  // Starts the child from the test program's own folder: the path is cut after its last backslash
  // and the child's name put there. The title contains spaces, so it is quoted to arrive as one
  // argument. If the process cannot be started, window() stays null, which the caller has to
  // check.
  OtherProgram(int x, int y, int width, int height) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string command(path, length);
    command = "\"" + command.substr(0, command.find_last_of('\\') + 1) +
              "placement_child.exe\" \"" + kOtherTitle + "\" " + std::to_string(x) + " " +
              std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_))
      return;
    // The child creates its window in its own time. Pumping here keeps this thread's game window
    // answering messages meanwhile.
    test::PumpUntil([this] {
      window_ = FindWindowA(nullptr, kOtherTitle);
      return window_ && IsWindowVisible(window_);
    });
  }
  // WM_CLOSE lets the child destroy its window and leave its message loop by itself; a child still
  // running after 5 seconds is terminated. Both handles from CreateProcessA belong to this object
  // and are closed here.
  ~OtherProgram() {
    if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (!process_.hProcess) return;
    if (WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0)
      TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  // A copy would close the same process handles a second time.
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  HWND window() const { return window_; }
  // The window's restored rectangle as the system keeps it, read across the process boundary.
  // Tests compare two of these readings with each other, not with screen coordinates from
  // WindowRect.
  RECT normal_position() const {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window_, &placement);
    return placement.rcNormalPosition;
  }

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

// A 640 x 480 game's main window on the desktop, shown, with the real display functions.
class RealDisplayModesTest : public ::testing::Test {
 protected:
  // A skip returns from here before a window exists, yet TearDown still runs, which is why it
  // tests window_ first.
  void SetUp() override {
    if (!std::getenv("QV_REAL_DISPLAY_MODES"))
      GTEST_SKIP() << "needs the display of tests/win/fullscreen_test.sh";
    ASSERT_EQ(ScreenSize(), kDesktop) << "the desktop kept a mode from an earlier run";
    ResetEngineState();
    gDisplayModeApi = DisplayModeApi();
    depth_ = DesktopColourDepth();
  }
  // Call once per test, inside ASSERT_NO_FATAL_FAILURE, because a fatal failure in here ends just
  // this function. It sets the state a running 640 x 480 game would have, then records the
  // rectangle and style that the later checks compare with.
  void MakeWindow(bool framed, bool resizable = false) {
    gEngineConfig.framed = framed ? 1 : 0;
    gEngineConfig.resizable = resizable ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(
        MakeMainWindow(kGame.width, kGame.height, "real display", kClassName, SW_SHOW, &record_));
    window_ = static_cast<HWND>(record_->handle);
    gSettings.display_mode_change = 1;
    gSettings.frame_scaling = 1;
    // The desktop's own depth, so that the listed modes can match it. The colour depth test
    // overwrites this after MakeWindow.
    gDisplay.full_screen_colour_depth = static_cast<int32_t>(depth_);
    gDisplay.client_width = gFrame.width = kGame.width;
    gDisplay.client_height = gFrame.height = kGame.height;
    ASSERT_EQ(ReallocFrameBuffer(), 0);
    ShowWindow(window_, SW_SHOW);
    test::PumpUntil([this] { return IsWindowVisible(window_) != FALSE; });
    // Read after the window has become visible, because showing a window changes its style bits;
    // an earlier reading would not match the one taken after full screen.
    windowed_rect_ = WindowRect(window_);
    windowed_style_ = GetWindowStyle(window_);
  }
  void TearDown() override {
    if (window_) {
      // Full screen is left while the window still exists, and close_mode is set before
      // DestroyWindow because destroying the window is what makes it count.
      LeaveFullScreen();
      record_->close_mode = kCloseOnly;
      DestroyWindow(window_);
      UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
      WindowExists[0] = -1;
    }
    // A null mode asks for the one stored in the registry. This also covers a mode the test set
    // directly through the system, so that the next SetUp finds the desktop size it requires.
    ChangeDisplaySettingsA(nullptr, 0);
    ResetEngineState();
  }

  // Enters full screen and waits until the window covers the new mode; the milliseconds it took.
  double EnterFullScreen(Size32 mode) {
    const double start = NowMs();
    EXPECT_EQ(SetFullscreenMode(1), 1);
    // The screen, the client area and the outer rectangle may change at different moments, so the
    // wait needs them to agree. An outer rectangle equal to the client area also means that no
    // frame is left.
    const bool done = test::PumpUntil([&] {
      return ScreenSize() == mode && ClientSize(window_) == mode &&
             SameRect(WindowRect(window_), RECT{0, 0, mode.width, mode.height});
    });
    // PumpUntil looks again after at most about 5 ms without messages, so the figure can be late
    // by that much. After a timeout it is the whole deadline, and the expectation below fails
    // without ending the test.
    const double took = NowMs() - start;
    EXPECT_TRUE(done) << "screen " << ScreenSize().width << "x" << ScreenSize().height
                      << ", window " << Describe(WindowRect(window_));
    return took;
  }
  // Leaves it and waits until the desktop and the window are back as they were.
  double LeaveFullScreenAndWait() {
    const double start = NowMs();
    EXPECT_EQ(SetFullscreenMode(0), 1);
    const bool done = test::PumpUntil([&] {
      return ScreenSize() == kDesktop && ClientSize(window_) == kGame &&
             SameRect(WindowRect(window_), windowed_rect_);
    });
    const double took = NowMs() - start;
    EXPECT_TRUE(done) << "screen " << ScreenSize().width << "x" << ScreenSize().height
                      << ", window " << Describe(WindowRect(window_)) << " (was "
                      << Describe(windowed_rect_) << ")";
    return took;
  }
  // Checks at once, without waiting, so the return to the desktop must already be complete. The
  // refused switch uses it too, to show that nothing changed.
  void ExpectWindowedAsBefore() {
    EXPECT_EQ(gDisplay.full_screen_active, 0);
    EXPECT_EQ(ScreenSize(), kDesktop);
    EXPECT_EQ(GetWindowStyle(window_), windowed_style_);
    EXPECT_EQ(ClientSize(window_), kGame);
    EXPECT_EQ(Describe(WindowRect(window_)), Describe(windowed_rect_));
    EXPECT_EQ((Size32{gDisplay.client_width, gDisplay.client_height}), kGame);
    EXPECT_EQ((Size32{gFrame.width, gFrame.height}), kGame);
  }

  // A one-colour picture of the game's size presented now shows as 960 x 720 in the middle of
  // the 1280 x 720 mode, the bands beside it left as they were (black).
  void ExpectPictureFittedInTheMode() {
    // The scale is the smaller of 1280 / 640 = 2 and 720 / 480 = 1.5, giving 960 x 720. The rest,
    // 1280 - 960 = 320, is split into bands of 160, so the picture covers columns 160 to 1119.
    // With a single colour, filtering has nothing to blend and the points can be compared exactly.
    std::vector<uint8_t> pixels(static_cast<size_t>(kGame.width) * kGame.height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], kColour, 4);
    ImagePayload picture{};
    picture.width = kGame.width;
    picture.height = kGame.height;
    picture.pixels = pixels.data();
    picture.visible = 1;
    // The drawn area's right and bottom are inclusive, hence the size less one; left and top stay
    // 0.
    picture.drawn_right = kGame.width - 1;
    picture.drawn_bottom = kGame.height - 1;
    // Without this fill, the bands could hold leftovers of the picture's colour and the outside
    // points would prove nothing.
    HDC dc = GetDC(window_);
    const RECT client{0, 0, 1280, 720};
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(window_, dc);
    PresentFrame(record_, &picture);
    // Compares blue, green and red; the fourth byte is left out because a display need not keep
    // it.
    auto shown = [&](int x, int y) {
      const std::vector<uint8_t> pixel = ReadClient(window_, x, y, 1, 1);
      return std::memcmp(pixel.data(), kColour, 3) == 0;
    };
    // The result is not used: if the picture never arrives, the point checks below report it.
    test::PumpUntil([&] { return shown(640, 360); });  // the picture has arrived; now each point
    // The picture's first column, its last column and row, and its middle; the next loop takes the
    // columns just outside, 159 and 1120.
    for (const POINT inside : {POINT{160, 0}, POINT{1119, 719}, POINT{640, 360}})
      EXPECT_TRUE(shown(inside.x, inside.y)) << inside.x << "," << inside.y;
    for (const POINT outside : {POINT{159, 360}, POINT{1120, 360}})
      EXPECT_FALSE(shown(outside.x, outside.y)) << outside.x << "," << outside.y;
  }

  WindowRecord* record_ = nullptr;
  HWND window_ = nullptr;
  uint32_t depth_ = 0;
  RECT windowed_rect_{};
  LONG windowed_style_ = 0;
};

TEST_F(RealDisplayModesTest, TheListedModesGiveTheSmallestOfTheDesktopsShape) {
  const std::vector<DisplayModeEntry> modes = ReadDisplayModes(nullptr);
  std::string listed;
  for (const DisplayModeEntry& mode : modes)
    listed += " " + std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" +
              std::to_string(mode.bits_per_pixel);
  std::printf("modes:%s\n", listed.c_str());
  for (const char* size : {"1920x1080x", "1366x768x", "1280x720x", "1024x768x"})
    EXPECT_NE(listed.find(size + std::to_string(depth_)), std::string::npos) << size;

  struct Case {
    Size32 game, chosen;
  };
  // 1024 x 768 would hold the first two games but is 4:3. 1366 x 768 is close to 16:9 but not
  // equal: 1366 x 1080 = 1475280, while 768 x 1920 = 1474560. A mode exactly the game's size
  // counts as large enough.
  for (const Case& c : {
           Case{{640, 480}, {1280, 720}}, Case{{800, 600}, {1280, 720}},
           Case{{1280, 720}, {1280, 720}},
           Case{{1300, 700}, {1920, 1080}},   // 1366 x 768 would fit, but is not of the shape
           Case{{2560, 1440}, {1920, 1080}},  // nothing listed is large enough: the monitor's
       })
    EXPECT_EQ(ChooseDisplayMode(modes.data(), modes.size(), kDesktop, c.game, depth_), c.chosen)
        << c.game.width << "x" << c.game.height;
}

TEST_F(RealDisplayModesTest, FullScreenSwitchesToTheModeAndLeavingPutsEverythingBack) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow(true));
  // Partly beyond a 1280 x 720 desktop, as a player's other window may be.
  OtherProgram other(1500, 850, 400, 200);
  ASSERT_NE(other.window(), nullptr);
  // The position full screen must give back, taken before the mode changes.
  const RECT other_before = other.normal_position();

  const double enter_ms = EnterFullScreen({1280, 720});
  EXPECT_EQ(gDisplay.full_screen_active, 1);
  const LONG style = GetWindowStyle(window_);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME));
  EXPECT_EQ((Size32{gDisplay.client_width, gDisplay.client_height}), (Size32{1280, 720}));
  EXPECT_EQ((Size32{gFrame.width, gFrame.height}), (Size32{960, 720}));  // fitted inside
  ExpectPictureFittedInTheMode();
  // The smaller desktop moves the other window into view.
  SetWindowPos(other.window(), nullptr, 0, 0, 300, 150, SWP_NOZORDER | SWP_NOACTIVATE);
  // The window belongs to another process, so its move is waited for. Unless it is seen to have
  // moved, finding it at the old place later would not show that leaving restored it.
  ASSERT_TRUE(test::PumpUntil([&] { return !SameRect(other.normal_position(), other_before); }));

  const double leave_ms = LeaveFullScreenAndWait();
  ExpectWindowedAsBefore();
  EXPECT_TRUE(test::PumpUntil([&] { return SameRect(other.normal_position(), other_before); }))
      << Describe(other.normal_position()) << " (was " << Describe(other_before) << ")";

  // The figure: more switches, the median of each way, beside one 60 Hz frame.
  std::vector<double> enters{enter_ms}, leaves{leave_ms};
  // Two more rounds make three samples with the first. A failure stops the loop, since a further
  // round could wait out the whole deadline again.
  for (int round = 0; round < 2 && !HasFailure(); ++round) {
    enters.push_back(EnterFullScreen({1280, 720}));
    leaves.push_back(LeaveFullScreenAndWait());
  }
  // The system's own switch there and back, timed alone: the floor under both figures.
  std::vector<double> system_enters, system_leaves;
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = 1280;
  mode.dmPelsHeight = 720;
  mode.dmBitsPerPel = depth_;
  // Names the fields of the structure that the system is to use; the others are ignored.
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  for (int round = 0; round < 3 && !HasFailure(); ++round) {
    double start = NowMs();
    // With flags 0 the change is not stored in the registry, so the null mode below returns to the
    // desktop's.
    ASSERT_EQ(ChangeDisplaySettingsExA(nullptr, &mode, nullptr, 0, nullptr),
              DISP_CHANGE_SUCCESSFUL);
    system_enters.push_back(NowMs() - start);
    start = NowMs();
    ChangeDisplaySettingsA(nullptr, 0);
    system_leaves.push_back(NowMs() - start);
  }
  // Takes a copy, so sorting leaves the caller's samples in order. Three values give index 1, the
  // middle one; an even count gives the upper of the two middle ones, and an empty list 0.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  std::printf(
      "bench: full screen, 640x480 game on 1920x1080 to the 1280x720 mode: enter %.1f ms, leave "
      "%.1f ms (median of %zu), the system's mode switch alone %.1f and %.1f ms; one 60 Hz frame "
      "%.1f ms: enter %.1f frames, leave %.1f frames\n",
      median(enters), median(leaves), enters.size(), median(system_enters), median(system_leaves),
      kFrameMs, median(enters) / kFrameMs, median(leaves) / kFrameMs);
}

// The name becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct WindowKind {
  const char* name;
  bool framed, resizable;
};
class RealDisplayModesWindowTest : public RealDisplayModesTest,
                                   public ::testing::WithParamInterface<WindowKind> {};

TEST_P(RealDisplayModesWindowTest, ComesBackFromFullScreenWithItsStyleAndSize) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow(GetParam().framed, GetParam().resizable));
  EnterFullScreen({1280, 720});
  LeaveFullScreenAndWait();
  ExpectWindowedAsBefore();  // a borderless window stays borderless, a sizing frame stays
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealDisplayModesWindowTest,
                         ::testing::Values(WindowKind{"Resizable", true, true},
                                           WindowKind{"Borderless", false, false}),
                         [](const ::testing::TestParamInfo<WindowKind>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(RealDisplayModesTest, AMaximisedGameComesBackAsTheWindowItWasBeforeMaximising) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow(true));
  // The same command the title bar's maximise button sends, so the window takes its normal path.
  SendMessageA(window_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  ASSERT_TRUE(test::PumpUntil(
      [&] { return IsZoomed(window_) && ClientSize(window_).width > kGame.width; }));
  EXPECT_EQ(gDisplay.window_maximized, 1);

  EnterFullScreen({1280, 720});
  EXPECT_EQ((Size32{gFrame.width, gFrame.height}), (Size32{960, 720}));
  // LeaveFullScreenAndWait would also demand the old position; here the wait asks for the size and
  // for a window no longer maximised.
  EXPECT_EQ(SetFullscreenMode(0), 1);
  EXPECT_TRUE(test::PumpUntil([&] {
    return ScreenSize() == kDesktop && !IsZoomed(window_) && ClientSize(window_) == kGame;
  })) << "window "
      << Describe(WindowRect(window_)) << (IsZoomed(window_) ? " maximised" : "");
  EXPECT_EQ(gDisplay.window_maximized, 0);
  // The recorded style dates from before maximising, so a leftover WS_MAXIMIZE bit would fail
  // here.
  EXPECT_EQ(GetWindowStyle(window_), windowed_style_);
  EXPECT_EQ((Size32{gDisplay.client_width, gDisplay.client_height}), kGame);
  EXPECT_EQ((Size32{gFrame.width, gFrame.height}), kGame);
}

TEST_F(RealDisplayModesTest, AColourDepthWithoutModesShowsTheBoxAndStaysWindowed) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow(true));
  const std::vector<DisplayModeEntry> modes = ReadDisplayModes(nullptr);
  uint32_t missing = 0;
  // Takes the first depth that no mode has: with modes of 32 and 16 bits it is 24. If the display
  // lists all four, the test cannot be set up and fails below.
  for (uint32_t depth : {24u, 15u, 16u, 8u})
    if (std::none_of(modes.begin(), modes.end(),
                     [&](const DisplayModeEntry& m) { return m.bits_per_pixel == depth; })) {
      missing = depth;
      break;
    }
  ASSERT_NE(missing, 0u) << "every colour depth is listed";
  gDisplay.full_screen_colour_depth = static_cast<int32_t>(missing);

  char log_path[MAX_PATH];
  GetTempPathA(MAX_PATH, log_path);
  const std::string path = std::string(log_path) + "qv_real_display.log";
  // A log left by an earlier run could otherwise satisfy the search for the message.
  std::remove(path.c_str());
  SetHeadlessLogPathForTest(path.c_str());
  SetFullscreenMode(1);
  // The run's own log is put back straight after the switch, before the expectations, so a failure
  // cannot leave later tests writing to the temporary file.
  const char* run_log = std::getenv(kHeadlessLogVariable);
  SetHeadlessLogPathForTest(run_log ? run_log : "");
  std::stringstream log;
  // Binary mode keeps the bytes as written for the comparison with the literal. A missing or empty
  // file leaves the text empty, and the search then fails.
  log << std::ifstream(path, std::ios::binary).rdbuf();
  std::remove(path.c_str());

  // The caption is empty, and the text says that the PC does not support full screen at 1920 x
  // 1080: the desktop's size, not the game's 640 x 480.
  EXPECT_NE(log.str().find("msgbox\tcaption=\ttext=PC環境が 1920 x 1080 "
                           "解像度でのフルスクリーンに対応していません。"),
            std::string::npos)
      << log.str();
  ExpectWindowedAsBefore();
}

}  // namespace
}  // namespace qv
