#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/window_win32.h"
#include "graphics/image_payload.h"

namespace qv {
namespace {

// A plain window of its own class to cut shapes from.
class WindowShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "qv_shape_test";
    RegisterClassA(&window_class);
    window_ = CreateWindowExA(0, "qv_shape_test", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                              window_class.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    DeleteWindowShapeBitmap();
    DestroyWindow(window_);
  }
  // A width x height BGRA image, black everywhere except the given pixels (in red, alpha 0 so
  // that only the colour decides).
  void MakeImage(int32_t width, int32_t height) {
    pixels_.assign(static_cast<size_t>(width) * height * 4 + 4, 0);
    image_ = ImagePayload{};
    image_.width = width;
    image_.height = height;
    image_.pixels = pixels_.data();
  }
  void Light(int32_t x, int32_t y) {
    pixels_[(static_cast<size_t>(y) * image_.width + x) * 4 + 2] = 1;
  }
  // The window's region as rectangles.
  std::vector<RECT> Rectangles() {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(window_, region), ERROR);
    std::vector<RECT> rects;
    DWORD bytes = GetRegionData(region, 0, nullptr);
    std::vector<uint8_t> data(bytes);
    if (bytes && GetRegionData(region, bytes, reinterpret_cast<RGNDATA*>(data.data())) == bytes) {
      auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
      auto* first = reinterpret_cast<RECT*>(data.data() + header->dwSize);
      rects.assign(first, first + header->nCount);
    }
    DeleteObject(region);
    return rects;
  }
  HWND window_ = nullptr;
  ImagePayload image_{};
  std::vector<uint8_t> pixels_;
};

TEST_F(WindowShapeTest, BlackImageGivesEmptyRegion) {
  MakeImage(16, 8);
  ASSERT_EQ(SetWindowShapeFromImage(window_, &image_), 0);
  EXPECT_TRUE(Rectangles().empty());
  EXPECT_NE(WindowShapeBitmap, nullptr);
}

TEST_F(WindowShapeTest, RunsBecomeRectanglesBottomRowIncluded) {
  MakeImage(8, 4);
  for (int x : {0, 1, 2, 5}) Light(x, 0);   // two runs in the top row
  for (int x = 0; x < 8; ++x) Light(x, 3);  // the whole bottom row
  Light(7, 2);
  ASSERT_EQ(SetWindowShapeFromImage(window_, &image_), 0);
  struct Box {
    LONG left, top, right, bottom;
  };
  const Box expected[] = {{0, 0, 3, 1}, {5, 0, 6, 1}, {7, 2, 8, 3}, {0, 3, 8, 4}};
  std::vector<RECT> rects = Rectangles();
  ASSERT_EQ(rects.size(), std::size(expected));
  for (size_t i = 0; i < rects.size(); ++i) {
    EXPECT_EQ(rects[i].left, expected[i].left) << i;
    EXPECT_EQ(rects[i].top, expected[i].top) << i;
    EXPECT_EQ(rects[i].right, expected[i].right) << i;
    EXPECT_EQ(rects[i].bottom, expected[i].bottom) << i;
  }
}

TEST_F(WindowShapeTest, AtMost1999Runs) {
  // Every other pixel lit, shifted by one on odd rows so that no two rows merge into one band of
  // the region: 20 runs a row. 99 rows and 19 runs in the bottom row make 1999 runs; one run more
  // is refused and the window keeps the shape it had.
  for (int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    MakeImage(40, 100);
    for (int y = 0; y < 100; ++y)
      for (int x = y % 2; x < (y == 99 ? 38 + 2 * extra : 40); x += 2) Light(x, y);
    int result = SetWindowShapeFromImage(window_, &image_);
    if (extra == 0) {
      ASSERT_EQ(result, 0);
      EXPECT_EQ(Rectangles().size(), 1999u);
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(Rectangles().size(), 1999u);
      EXPECT_EQ(RegionFromBitmap(WindowShapeBitmap), nullptr);
    }
  }
}

}  // namespace
}  // namespace qv
