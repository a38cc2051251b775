// The font catalogue and glyph measuring through GDI under Wine, whose prefix maps the Japanese
// default faces to an installed Gothic face. Shapes are the system's; what is checked is that the
// catalogue holds the default faces as Japanese entries, that proportional widths stay within the
// size and fixed pitch gives s / 2 or s, and that glyph ink lands only inside its box. The times of
// measuring (cache hit and rebuild) beside one plain TextOutA are printed, not checked.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/object_tree.h"
#include "graphics/image_payload.h"
#include "text/fonts.h"
#include "text/glyph_draw.h"

namespace qv {
namespace {

// The catalogue is built once for the whole suite, while the slots are reset before each test, so
// a face picked by one test with SelectFontByName does not carry over into the next. The slots are
// freed once, after the last test.
class FontsGdiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(InitFontCatalogue(), 0); }
  void SetUp() override { ResetFontSlots(); }
  static void TearDownTestSuite() { FreeFontSlots(); }
};

// An entry of that face for the Japanese script, or -1.
int64_t JapaneseEntry(const char* face) {
  // The scan runs in index order and returns the first match. The face must match byte for byte,
  // and a script flag of 0 is what counts as Japanese here; the same face listed for another
  // script is passed over.
  for (int64_t i = 0; i < GetFontCount(); ++i)
    if (std::strcmp(GetFontNameByIndex(i), face) == 0 && GetFontScriptFlag(i) == 0) return i;
  return -1;
}

TEST_F(FontsGdiTest, TheCatalogueHoldsTheDefaultFacesAndEverySlotStartsOnTheFirst) {
  ASSERT_GT(GetFontCount(), 0);
  std::printf("catalogue: %lld entries\n", static_cast<long long>(GetFontCount()));
  for (const char* face : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝"})
    EXPECT_GE(JapaneseEntry(face), 0) << face;
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    SetCurrentFontSlot(slot);
    EXPECT_STREQ(GetCurrentFontName(), "ＭＳ ゴシック");
  }
}

TEST_F(FontsGdiTest, FixedPitchGivesHalfTheSizeOrTheSize) {
  // The expected widths below hold only for a fixed-pitch face, so the test stops here if the slot
  // does not start on one.
  ASSERT_EQ(IsCurrentFontProportional(), 0);
  // 33 is odd, so the half width is rounded down: 33 / 2 = 16.
  for (uint32_t size : {12u, 20u, 33u}) {
    for (uint8_t antialias : {0, 1}) {
      int32_t width = 0, height = 0;
      // The line height differs from the size to show that the height follows the line height
      // alone: at size 12 the result must be 6 wide and 16 high.
      MeasureText("W", size, size + 4, 0, antialias, &width, &height);
      EXPECT_EQ(width, static_cast<int32_t>(size / 2));
      EXPECT_EQ(height, static_cast<int32_t>(size + 4));
      MeasureText("漢", size, size, 1, antialias, &width, &height);
      EXPECT_EQ(width, static_cast<int32_t>(size));
    }
  }
}

TEST_F(FontsGdiTest, ProportionalWidthsStayWithinTheSize) {
  // The selection must come before any measuring, since MeasureText takes no face and works with
  // the current one.
  ASSERT_EQ(SelectFontByName("ＭＳ Ｐゴシック"), 1);
  ASSERT_EQ(IsCurrentFontProportional(), 1);
  for (uint32_t size : {12u, 20u, 40u}) {
    for (uint8_t antialias : {0, 1}) {
      for (const char* text : {"あ", "漢", "W", "i", "。", "ー"}) {
        int32_t width = 0, height = 0;
        MeasureText(text, size, size, 0, antialias, &width, &height);
        EXPECT_GE(width, 4) << text << " " << size;
        EXPECT_LE(width, static_cast<int32_t>(size)) << text << " " << size;
        EXPECT_LE(height, static_cast<int32_t>(size)) << text << " " << size;
      }
      // A fixed-pitch face would give both letters the same width, so this fails if the selection
      // above had no effect on measuring.
      int32_t narrow = 0, wide = 0, height = 0;
      MeasureText("i", size, size, 0, antialias, &narrow, &height);
      MeasureText("W", size, size, 0, antialias, &wide, &height);
      EXPECT_LT(narrow, wide) << size;
    }
  }
  // The loops end on size 40 with antialias 1, and the slot still holds the key of that last call.
  // Reordering the sizes or the antialias values changes the expected figure.
  EXPECT_EQ(FontSlotAt(0).glyph.key_font_height, 160);  // 4 x 40 when antialiased
}

TEST_F(FontsGdiTest, GlyphInkLandsOnlyInsideItsBox) {
  // The box covers x 30 to 53 and y 20 to 43, which leaves a margin on all four sides of the 96 x
  // 64 picture where stray ink would show.
  constexpr int32_t kWidth = 96, kHeight = 64, kX = 30, kY = 20, kSize = 24;
  for (uint8_t antialias : {1, 0}) {
    for (uint8_t rotation : {0, 1}) {
      std::vector<uint8_t> pixels(kWidth * (kHeight + 1) * 4 + 4, 0);
      ImagePayload payload{};
      payload.width = kWidth;
      payload.height = kHeight;
      // The payload and the node only point at local storage, so the vector must not be resized
      // before the pixels have been checked.
      payload.pixels = pixels.data();
      ObjectNode node{};
      node.payload = &payload;
      const GlyphStyle style{.colour = 0xFFFFFF,
                             .second_colour = kNoSecondColour,
                             .rotation = rotation,
                             .size = kSize,
                             .line_height = kSize,
                             .antialias = antialias,
                             .blend = 1};
      DrawGlyph("永", style, 0, kX, kY, &node);
      int inked = 0;
      for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
          const bool inside = x >= kX && x < kX + kSize && y >= kY && y < kY + kSize;
          // Alpha is the last of a pixel's four bytes: for (30, 20) the index is (20 * 96 + 30) *
          // 4 + 3 = 7803.
          const uint8_t alpha = pixels[(y * kWidth + x) * 4 + 3];
          if (!inside) EXPECT_EQ(alpha, 0) << x << "," << y;
          inked += inside && alpha > 0;
        }
      }
      // 24 * 24 / 20 is 28, so at least 29 inked pixels are needed; a blank glyph cannot pass by
      // merely staying inside its box.
      EXPECT_GT(inked, kSize * kSize / 20) << int{antialias} << " " << int{rotation};
    }
  }
}

TEST_F(FontsGdiTest, MeasuringTimes) {
  constexpr int kRounds = 200;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  // The lambda reads start and end by reference when called, so each result must be taken before
  // the next measurement overwrites them.
  auto microseconds = [&] {
    return 1e6 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart / kRounds;
  };
  int32_t width = 0, height = 0;
  // An untimed call first, so that preparing the font at size 20 is not counted in the cache-hit
  // figure.
  MeasureText("あ", 20, 20, 0, 1, &width, &height);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < kRounds; ++i) MeasureText(i % 2 ? "あ" : "漢", 20, 20, 0, 1, &width, &height);
  QueryPerformanceCounter(&end);
  const double hit = microseconds();
  QueryPerformanceCounter(&start);
  // Odd rounds use 20 and even ones 21, beginning with 21 after the calls at 20, so each call
  // differs in size from the one before it and none can reuse the font.
  for (int i = 0; i < kRounds; ++i) MeasureText("漢", i % 2 ? 20 : 21, 20, 0, 1, &width, &height);
  QueryPerformanceCounter(&end);
  const double rebuild = microseconds();
  MeasureText("漢", 256, 256, 0, 1, &width, &height);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < kRounds; ++i)
    MeasureText(i % 2 ? "あ" : "漢", 256, 256, 0, 1, &width, &height);
  QueryPerformanceCounter(&end);
  const double largest = microseconds();

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 128, 128);
  LOGFONTA logfont{};
  // 80 is 4 x 20, the height the antialiased measuring at size 20 works with, so the two times are
  // comparable.
  logfont.lfHeight = 80;
  logfont.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(logfont.lfFaceName, "ＭＳ ゴシック");
  HFONT font = CreateFontIndirectA(&logfont);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ old_font = SelectObject(dc, font);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < kRounds; ++i) TextOutA(dc, 0, 0, i % 2 ? "あ" : "漢", 2);
  // GDI may batch drawing calls; without the flush the clock could stop before the text is drawn.
  GdiFlush();
  QueryPerformanceCounter(&end);
  const double text_out = microseconds();
  // A font or bitmap must not be deleted while selected into a device context, so the old objects
  // go back in first.
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  std::printf(
      "MeasureText at s = 20: %.1f us cache hit, %.1f us rebuild; at s = 256: %.1f us; "
      "TextOutA at 80 pixels: %.1f us\n",
      hit, rebuild, largest, text_out);
}

}  // namespace
}  // namespace qv
