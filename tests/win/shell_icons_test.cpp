// The cursor and the notification-area icon on real windows: cursors made from pictures (the
// icon theme's 16 x 16 and 32 x 32 icons) read back with GetIconInfo, the old cursor replaced only
// once the new one is in use, and the cursor's display counter kept on the window thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/engine_reset.h"
#include "app/window_win32.h"
#include "commands/shell_icon_commands.h"
#include "foundation/engine_state.h"
#include "foundation/object_tree.h"
#include "foundation/platform.h"
#include "foundation/win32_state.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/image_payload.h"
#include "input/input.h"
#include "shell/shell_icons.h"
#include "tests/win/main_window.h"
#include "tests/win/pump_until.h"

namespace qv {
namespace {

constexpr const char* kClassName = "qv_shell_icons_test";
// Debian's adwaita-icon-theme, seen through Wine's Z: drive.
constexpr const char* kIconTheme = "Z:/usr/share/icons/Adwaita/";

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
  }
  return bytes;
}

// The colour bitmap's size and its pixels as 32-bit top-down rows, and whether the mask is all 0.
struct ReadBack {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool mask_zero = false;
};

ReadBack ReadBitmaps(const ICONINFO& info) {
  ReadBack back;
  BITMAP colour = {};
  GetObjectA(info.hbmColor, sizeof colour, &colour);
  back.width = colour.bmWidth;
  back.height = colour.bmHeight;
  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof header.bmiHeader;
  header.bmiHeader.biWidth = back.width;
  header.bmiHeader.biHeight = -back.height;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  back.pixels.resize(static_cast<size_t>(back.width) * back.height * 4);
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, back.height, back.pixels.data(), &header, DIB_RGB_COLORS);
  std::vector<uint8_t> mask(back.pixels.size());
  GetDIBits(dc, info.hbmMask, 0, back.height, mask.data(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  back.mask_zero = true;
  for (size_t i = 0; i < mask.size(); i += 4)
    if (mask[i] | mask[i + 1] | mask[i + 2]) back.mask_zero = false;
  return back;
}

class ShellIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    WindowRecord* record = nullptr;
    MakeMainWindow(64, 32, "cursor", kClassName, SW_HIDE, &record);
    ASSERT_NE(record, nullptr);
    window_ = WindowHandle(record);
    gWin32.main_window = window_;
    gWin32.instance = GetModuleHandleA(nullptr);
  }
  void TearDown() override {
    for (ImagePayload* image : images_) FreeImagePayload(image);
    gWindowRecords[0]->close_mode = kCloseOnly;  // no quit message for the test thread
    DestroyWindow(window_);
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    ResetEngineState();
  }

  // A layer node holding the theme's icon of that size; null when the theme is not installed.
  ObjectNode* ThemeIcon(int side) {
    const std::string path =
        kIconTheme + std::to_string(side) + "x" + std::to_string(side) + "/places/user-trash.png";
    const std::vector<uint8_t> file = ReadFile(path);
    if (file.empty()) return nullptr;
    nodes_.push_back(std::make_unique<ObjectNode>());
    ObjectNode* node = nodes_.back().get();
    ImagePayload* image = NewImagePayload(node);
    images_.push_back(image);
    if (!image || DecodePng(file.data(), file.size(), image, "icon") != 0) return nullptr;
    return node;
  }

  HWND window_ = nullptr;
  std::vector<std::unique_ptr<ObjectNode>> nodes_;
  std::vector<ImagePayload*> images_;
};

TEST_F(ShellIconsTest, ACursorFromAPictureKeepsItsSizeHotspotAndAlpha) {
  for (int side : {16, 32}) {
    ObjectNode* node = ThemeIcon(side);
    if (!node) GTEST_SKIP() << "adwaita-icon-theme is not installed";
    const ImagePayload* image = PayloadOf(node);
    const auto cursor = reinterpret_cast<HCURSOR>(
        CreateCursorFromLayer(gWindowRecords[0], node, static_cast<uint16_t>(side / 2), 3));
    ASSERT_NE(cursor, nullptr) << side;
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(cursor, &info)) << side;
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, static_cast<DWORD>(side / 2));
    EXPECT_EQ(info.yHotspot, 3u);
    const ReadBack back = ReadBitmaps(info);
    EXPECT_EQ(back.width, side);
    EXPECT_EQ(back.height, side);
    EXPECT_TRUE(back.mask_zero) << side;
    const std::vector<uint8_t> expected(image->pixels,
                                        image->pixels + static_cast<size_t>(side) * side * 4);
    EXPECT_EQ(back.pixels, expected) << side;
    size_t translucent = 0;
    for (size_t i = 3; i < expected.size(); i += 4) translucent += expected[i] != 255;
    EXPECT_GT(translucent, 0u) << "the icon has transparent pixels";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    // The same picture as the tray icon: an icon of its own.
    const IconHandle icon =
        MakeReportedIcon(gWindowRecords[0], {image->pixels, side, side}, false, 0, 0);
    ASSERT_NE(icon, 0u);
    ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(icon), &info));
    EXPECT_TRUE(info.fIcon);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyPictureIcon(icon, false);
    DestroyCursor(cursor);
  }
}

TEST_F(ShellIconsTest, ANewCursorIsTheClassAndCurrentCursorBeforeTheOldOneGoes) {
  uint8_t pixels[8 * 8 * 4] = {};
  const IconPicture picture = {pixels, 8, 8};
  const IconHandle first = MakeReportedIcon(gWindowRecords[0], picture, true, 0, 0);
  const IconHandle second = MakeReportedIcon(gWindowRecords[0], picture, true, 1, 1);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  SetCustomCursor(first);
  EXPECT_EQ(GetClassLongPtrA(window_, GCLP_HCURSOR), static_cast<ULONG_PTR>(first));
  SetCustomCursor(second);
  EXPECT_EQ(GetClassLongPtrA(window_, GCLP_HCURSOR), static_cast<ULONG_PTR>(second));
  EXPECT_EQ(reinterpret_cast<IconHandle>(GetCursor()), second);
  ICONINFO info = {};
  EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(first), &info)) << "the old one is destroyed";
  EXPECT_EQ(gCursorShape.custom_cursor, second);

  // A picture too large for the system makes no cursor and leaves the one in use.
  EXPECT_EQ(MakeReportedIcon(gWindowRecords[0], {nullptr, kMaxIconSide + 1, 8}, true, 0, 0), 0u);
  EXPECT_EQ(GetClassLongPtrA(window_, GCLP_HCURSOR), static_cast<ULONG_PTR>(second));

  // A standard cursor the system does not have keeps the class cursor, and none shows meanwhile.
  EXPECT_FALSE(UseStandardCursor(1));
  EXPECT_EQ(GetClassLongPtrA(window_, GCLP_HCURSOR), static_cast<ULONG_PTR>(second));
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_TRUE(UseStandardCursor(32514));  // IDC_WAIT
  EXPECT_EQ(GetClassLongPtrA(window_, GCLP_HCURSOR),
            reinterpret_cast<ULONG_PTR>(LoadCursorA(nullptr, IDC_WAIT)));
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
}

TEST_F(ShellIconsTest, TheDisplayCounterOfTheWindowThreadStaysBalancedWhenTheEngineThreadHides) {
  ASSERT_TRUE(StartWindowThreadRunner());
  const int before = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  // The mouse switched off and on again, each applied by the engine thread's frame: the counter
  // that hides the cursor is the window thread's, so both calls must land there.
  std::atomic<int> stage{0};
  std::thread engine([&] {
    gCursor.request = kCursorRequestHide;
    gCursor.visible = 0;
    CursorApply();
    stage = 1;
    while (stage != 2) Sleep(1);  // the window thread moves on within its own deadline
    CursorRequestShow();
    CursorApply();
    stage = 3;
  });
  test::PumpUntilOrEndRun([&stage] { return stage == 1; }, "the engine thread's hiding");
  EXPECT_EQ(ShowCursor(TRUE) - 1, before - 1) << "hidden on the window thread";
  ShowCursor(FALSE);
  stage = 2;
  test::PumpUntilOrEndRun([&stage] { return stage == 3; }, "the engine thread's showing");
  engine.join();
  StopWindowThreadRunner();
  EXPECT_EQ(ShowCursor(TRUE) - 1, before);
  ShowCursor(FALSE);
  EXPECT_EQ(gCursor.visible, 1);
}

}  // namespace
}  // namespace qv
