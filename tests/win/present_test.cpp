// Presentation into real windows: what reaches the screen is read back from the window's device
// context and compared with the picture, or with the scaler's own output. The virtual display has
// 24-bit colour, so only the colour bytes are compared. The windows sit topmost in a corner of the
// display that the other window tests leave alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "app/display_modes_win32.h"
#include "app/engine_reset.h"
#include "app/window_win32.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/key_counters.h"
#include "foundation/object_tree.h"
#include "foundation/platform.h"
#include "foundation/settings.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/cpu_features.h"
#include "graphics/kernels/frame_scalers.h"
#include "input/input.h"
#include "render/present.h"
#include "tests/unit/test_pixels.h"
#include "tests/win/client_pixels.h"

namespace qv {
namespace {

constexpr const char* kClassNames[2] = {"qv_present_test_0", "qv_present_test_1"};
constexpr int kImageW = 64, kImageH = 32;

// Pixels whose colour differs (the fourth byte is not kept by a 24-bit display).
size_t ColourDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t count = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return count + (a.size() != b.size());
}

std::vector<uint8_t> Solid(int w, int h, uint8_t value) {
  return std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, value);
}

void FillWhite(HWND window) {
  HDC dc = GetDC(window);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(window, dc);
}

// Window 0 shows a 64 x 32 picture, window 1 another; both are shown topmost with a client area
// of at least 220 x 120.
class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    DetectCpuFeatures();  // as start-up does: the threaded scaler needs the processor's SSE
    ASSERT_EQ(CreateWindowRecords(), 0);
    for (int index = 0; index < 2; ++index) {
      pixels_[index] = TestPicture(kImageW, kImageH, index + 5);
      ImagePayload& image = images_[index];
      image.width = kImageW;
      image.height = kImageH;
      image.pixels = pixels_[index].data();
      image.visible = 1;
      MarkWholeDrawn(index);
      nodes_[index].payload = &image;

      WindowRecord* record = gWindowRecords[index];
      record->width = kImageW;
      record->height = kImageH;
      SetupWindowRecord(record, "present");
      record->shown = 1;
      ASSERT_EQ(CreateGameWindow(record, GetModuleHandleA(nullptr), SW_SHOW, kClassNames[index],
                                 record->title),
                1);
      record->layer_root = &nodes_[index];
      WindowExists[index] = 1;
      window_[index] = WindowHandle(record);
      // A sub-window's client follows its record's size: the record asks for the larger client
      // while the window is sized, then goes back to the picture's size.
      const Size32 extra = FrameExtra(window_[index]);
      if (index != 0) record->width = 270 - extra.width, record->height = 170 - extra.height;
      SetWindowPos(window_[index], HWND_TOPMOST, 1000, index == 0 ? 580 : 790, 270, 170,
                   SWP_SHOWWINDOW);
      Pump();
      record->width = kImageW;
      record->height = kImageH;
      RECT client;
      GetClientRect(window_[index], &client);
      ASSERT_GE(client.right, 220);
      ASSERT_GE(client.bottom, 120);
    }
    gFrame.width = kImageW;
    gFrame.height = kImageH;
    ASSERT_EQ(ReallocFrameBuffer(), 0);
  }
  void TearDown() override {
    for (int index = 0; index < 2; ++index) {
      gWindowRecords[index]->close_mode = kCloseOnly;  // no quit message for the test thread
      DestroyWindow(window_[index]);
      UnregisterClassA(kClassNames[index], GetModuleHandleA(nullptr));
      WindowExists[index] = -1;
    }
    ResetEngineState();
  }
  static void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  void MarkWholeDrawn(int index) {
    images_[index].drawn_left = images_[index].drawn_top = 0;
    images_[index].drawn_right = kImageW - 1;
    images_[index].drawn_bottom = kImageH - 1;
  }
  // Sets the frame size the main window shows the picture at.
  void SetFrame(int32_t w, int32_t h) {
    gFrame.width = w;
    gFrame.height = h;
    ASSERT_EQ(ReallocFrameBuffer(), 0);
  }
  std::vector<uint8_t> Scaled(void (*scaler)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t,
                                             int32_t, int32_t, int32_t, int32_t, int32_t),
                              bool hundredths) {
    std::vector<uint8_t> out(static_cast<size_t>(gFrame.width) * gFrame.height * 4);
    const int32_t u = hundredths ? 100 : 1;
    scaler(out.data(), pixels_[0].data(), 0, 0, u * (kImageW - 1), u * (kImageH - 1), kImageW,
           kImageH, u * gFrame.width, u * gFrame.height);
    return out;
  }

  std::vector<uint8_t> pixels_[2];
  ImagePayload images_[2]{};
  ObjectNode nodes_[2]{};
  HWND window_[2] = {};
};

TEST_F(PresentTest, MainWindowAtFrameSizeIsUnscaledAtThePicturePlace) {
  images_[0].x = 5;
  images_[0].y = 3;
  FillWhite(window_[0]);
  PresentFrame(gWindowRecords[0], &images_[0]);
  EXPECT_EQ(ColourDifferences(ReadClient(window_[0], 5, 3, kImageW, kImageH), pixels_[0]), 0u);
  EXPECT_EQ(gWindowRecords[0]->bitmap_info.height, -kImageH);
}

TEST_F(PresentTest, MainWindowScaledToTheFrame) {
  struct Case {
    const char* what;
    uint8_t smooth, sse;
    int32_t frame_w, frame_h;
  };
  const Case cases[] = {
      {"threaded bilinear", 1, 1, 128, 64},
      {"bilinear on this thread", 1, 0, 100, 75},
      {"nearest", 0, 1, 150, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSettings.smooth_scaling = c.smooth;
    gSettings.use_sse = c.sse;
    SetFrame(c.frame_w, c.frame_h);
    const std::vector<uint8_t> expected =
        !c.smooth ? Scaled(ScaleFrameNearest, false)
                  : Scaled(c.sse ? ScaleFrameThreaded : ScaleFrameFiltered, true);
    FillWhite(window_[0]);
    MarkWholeDrawn(0);
    PresentFrame(gWindowRecords[0], &images_[0]);
    EXPECT_EQ(ColourDifferences(ReadClient(window_[0], 0, 0, c.frame_w, c.frame_h), expected), 0u);
    EXPECT_EQ(gFrame.present_offset_x, 0);
  }
}

// Maximised: always bilinear, centred in the client area; full screen without scaling: GDI
// stretches the picture itself (twice the size here, so every pixel becomes a 2 x 2 block).
TEST_F(PresentTest, CentredWhenMaximisedOrFullScreen) {
  gDisplay.client_width = 200;
  gDisplay.client_height = 100;
  gSettings.smooth_scaling = 0;
  SetFrame(128, 64);
  gDisplay.window_maximized = 1;
  FillWhite(window_[0]);
  PresentFrame(gWindowRecords[0], &images_[0]);
  EXPECT_EQ(gFrame.present_offset_x, 36);
  EXPECT_EQ(gFrame.present_offset_y, 18);
  EXPECT_EQ(
      ColourDifferences(ReadClient(window_[0], 36, 18, 128, 64), Scaled(ScaleFrameThreaded, true)),
      0u);

  gDisplay.window_maximized = 0;
  gDisplay.full_screen_active = 1;
  gSettings.frame_scaling = 0;
  FillWhite(window_[0]);
  PresentFrame(gWindowRecords[0], &images_[0]);
  std::vector<uint8_t> doubled(128 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x)
      std::memcpy(&doubled[(y * 128 + x) * 4], &pixels_[0][((y / 2) * kImageW + x / 2) * 4], 4);
  EXPECT_EQ(ColourDifferences(ReadClient(window_[0], 36, 18, 128, 64), doubled), 0u);
  EXPECT_EQ(ColourDifferences(ReadClient(window_[0], 0, 0, 36, 18), Solid(36, 18, 255)), 0u);
}

TEST_F(PresentTest, SubWindowIsAlwaysUnscaledAtItsPlace) {
  images_[1].x = 7;
  images_[1].y = 9;
  gDisplay.window_maximized = 1;
  gDisplay.client_width = 300;
  SetFrame(128, 64);
  gFrame.present_offset_x = 11;
  FillWhite(window_[1]);
  PresentFrame(gWindowRecords[1], &images_[1]);
  EXPECT_EQ(ColourDifferences(ReadClient(window_[1], 7, 9, kImageW, kImageH), pixels_[1]), 0u);
  EXPECT_EQ(gFrame.present_offset_x, 11);
}

// The frame's repaint: only a redrawn picture is shown; a hidden window is painted black once over
// its whole client area and then left alone.
TEST_F(PresentTest, RepaintPresentsRedrawnAndBlanksHiddenOnce) {
  WindowRecord* record = gWindowRecords[0];
  FillWhite(window_[0]);
  images_[0].needs_redraw = 0;
  EXPECT_EQ(RepaintWindow(0), 0);
  EXPECT_EQ(ColourDifferences(ReadClient(window_[0], 0, 0, 8, 8), Solid(8, 8, 255)), 0u);

  images_[0].needs_redraw = 1;
  EXPECT_EQ(RepaintWindow(0), 0);
  EXPECT_EQ(record->presented, 1);
  EXPECT_EQ(ColourDifferences(ReadClient(window_[0], 0, 0, kImageW, kImageH), pixels_[0]), 0u);

  record->shown = 0;
  FillWhite(window_[0]);
  EXPECT_EQ(RepaintWindow(0), 0);
  EXPECT_EQ(record->presented, 0);
  RECT client;
  GetClientRect(window_[0], &client);
  EXPECT_EQ(ColourDifferences(ReadClient(window_[0], 0, 0, client.right, client.bottom),
                              Solid(client.right, client.bottom, 0)),
            0u);
  FillWhite(window_[0]);
  EXPECT_EQ(RepaintWindow(0), 0);
  EXPECT_EQ(ColourDifferences(ReadClient(window_[0], 0, 0, 8, 8), Solid(8, 8, 255)), 0u);

  StopFlag = 1;
  EXPECT_EQ(RepaintWindow(0), 1);
}

// With the engine thread running the frames, a repaint asked for on the window thread is left to
// the next frame, which shows the whole picture even though nothing was recomposed.
TEST_F(PresentTest, RepaintOnTheWindowThreadWaitsForTheFrame) {
  gEngineConfig.engine_thread = 1;
  FillWhite(window_[0]);
  PresentFrame(gWindowRecords[0], &images_[0]);
  EXPECT_EQ(ColourDifferences(ReadClient(window_[0], 0, 0, 8, 8), Solid(8, 8, 255)), 0u);

  images_[0].needs_redraw = 0;
  images_[0].drawn_left = images_[0].drawn_top = 999999999;
  images_[0].drawn_right = images_[0].drawn_bottom = -999999999;
  std::thread frame([] { RepaintWindow(0); });
  frame.join();
  EXPECT_EQ(ColourDifferences(ReadClient(window_[0], 0, 0, kImageW, kImageH), pixels_[0]), 0u);
}

// The cursor in the picture's pixels over the real window: the system maps the screen point into
// the client area, and the offsets and scale are the ones the presentation just used.
TEST_F(PresentTest, TheCursorIsInThePresentedPicturesPixels) {
  struct Case {
    const char* what;
    uint8_t maximised, full_screen;
    int32_t frame_w, frame_h;
    int32_t client_x, client_y;  // the cursor in the client area
    int32_t x, y;                // the picture's pixel
    uint8_t outside_image, outside_client;
  };
  const Case cases[] = {
      {"unscaled", 0, 0, kImageW, kImageH, 10, 5, 10, 5, 0, 0},
      {"scaled twice", 0, 0, 128, 64, 21, 11, 10, 5, 0, 0},
      // Maximised: 128 x 64 centred in 200 x 100, at 36, 18.
      {"maximised", 1, 0, 128, 64, 36 + 20, 18 + 10, 10, 5, 0, 0},
      {"maximised, in the border", 1, 0, 128, 64, 10, 50, -13, 16, 1, 0},
      // Full screen at the picture's size: centred at 68, 34.
      {"full screen", 0, 1, kImageW, kImageH, 68 + 7, 34 + 3, 7, 3, 0, 0},
      {"full screen, in the border", 0, 1, kImageW, kImageH, 60, 20, -8, -14, 1, 0},
  };
  gDisplay.client_width = 200;
  gDisplay.client_height = 100;
  gSettings.frame_scaling = 0;
  RegisterKeyCounterOps();
  WindowRecord* record = gWindowRecords[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDisplay.window_maximized = c.maximised;
    gDisplay.full_screen_active = c.full_screen;
    SetFrame(c.frame_w, c.frame_h);
    MarkWholeDrawn(0);
    PresentFrame(record, &images_[0]);
    POINT point = {c.client_x, c.client_y};
    ClientToScreen(window_[0], &point);
    gHeadlessPlatform.cursor_x = point.x;
    gHeadlessPlatform.cursor_y = point.y;
    record->active = 1;
    UpdateCursorState();
    PollInputDevices();
    EXPECT_EQ(record->cursor_x, c.x);
    EXPECT_EQ(record->cursor_y, c.y);
    EXPECT_EQ(record->outside_image, c.outside_image);
    EXPECT_EQ(record->outside_client, c.outside_client);
  }
}

}  // namespace
}  // namespace qv
