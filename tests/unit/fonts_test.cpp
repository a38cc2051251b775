// The font catalogue, the slots and the measuring rules, over the headless twin's families and
// synthetic glyphs. The glyphs' shapes are the twin's own; what is checked is what the engine
// makes of any bitmap: box sizes, font heights, the proportional scan and fixed pitch.
#include "text/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "text/fonts_internal.h"

namespace qv {
namespace {

constexpr uint8_t kFixed = 1;
constexpr uint8_t kVariable = 2;

// Every test starts from the twin's own families and puts them back at the end, because the
// catalogue, the slots, the error report and StopFlag are globals that outlive a test.
class FontsTest : public ::testing::Test {
 protected:
  // A null list with count -1 brings in the twin's own families; count 0, used by the empty case
  // below, is a catalogue without faces.
  void SetUp() override { Install(nullptr, -1); }
  void TearDown() override {
    // The failure switch and the family list go back first, so that the catalogue is rebuilt from
    // the normal families even after a test that left it empty.
    SetSyntheticGlyphFailure(GlyphObjectsResult::kMade);
    SetSyntheticFontFamilies(nullptr, -1);
    ASSERT_EQ(InitFontCatalogue(), 0);
    ResetErrorReport();
    StopFlag = 0;
  }
  // The list has to be set before InitFontCatalogue, which builds the entries from it.
  static void Install(const FontFamilyInfo* families, int count) {
    SetSyntheticFontFamilies(families, count);
    ASSERT_EQ(InitFontCatalogue(), 0);
  }
  static int32_t Width(const char* text, uint32_t size, uint8_t antialias = 1,
                       uint32_t line_height = 20) {
    int32_t width = -1, height = -1;
    EXPECT_EQ(MeasureText(text, size, line_height, 0, antialias, &width, &height), 0);
    return width;
  }
};

TEST_F(FontsTest, TablesFollowTheirFormulas) {
  // Each side is the next multiple of 32 strictly above 4 * size + 32. Size 7 gives 60 and so 64;
  // size 8 gives exactly 64 and moves on to 96; size 20 gives 112 and so 128.
  const std::pair<uint32_t, int32_t> boxes[] = {{0, 64},   {1, 64},   {7, 64},    {8, 96},
                                                {20, 128}, {40, 224}, {256, 1088}};
  for (auto [size, side] : boxes) EXPECT_EQ(GlyphBoxSize[size], side) << size;
  for (uint32_t s = 1; s <= kMaxGlyphSize; ++s) {
    EXPECT_EQ(GlyphBoxSize[s] % 32, 0);
    EXPECT_GE(GlyphBoxSize[s], static_cast<int32_t>(4 * s + 32));  // an antialiased glyph fits
  }
  // The table counts clear bits as ink: those of the upper nibble in the high byte, those of the
  // lower nibble in the low byte. For 0x7E, 0111 and 1110 have one clear bit each, so 1 * 256 + 1.
  EXPECT_EQ(NibbleInkTable[0x00], 4 * 256 + 4);
  EXPECT_EQ(NibbleInkTable[0xFF], 0);
  EXPECT_EQ(NibbleInkTable[0x0F], 4 * 256);
  EXPECT_EQ(NibbleInkTable[0xA5], 2 * 256 + 2);
  EXPECT_EQ(NibbleInkTable[0x7E], 1 * 256 + 1);
  // A level is 18 per count, capped at 255: 14 gives 252, while 15 would give 270 and stays at
  // 255.
  const std::pair<int, int> greys[] = {{0, 0}, {1, 18}, {14, 252}, {15, 255}, {16, 255}, {31, 255}};
  for (auto [count, grey] : greys) EXPECT_EQ(GreyLevelTable[count], grey) << count;
}

TEST_F(FontsTest, CatalogueListsEveryScriptOfAFamilyAndItsFlags) {
  const FontFamilyInfo families[] = {
      {"Face A", "日本語", 0},    {"Face A", "欧文", 0},
      {"Face B", "欧文", kFixed}, {"Face C", "日本語", kVariable | 0x30},
      {"Face D", "日本語", 3},
  };
  Install(families, 5);
  ASSERT_EQ(GetFontCount(), 5);
  const int scripts[] = {0, 1, 1, 0, 0};
  // The low two bits of the flags decide: 0 and 2 read as proportional, 1 as fixed, and both bits
  // together as 255. The 0x30 of Face C makes no difference.
  const int pitches[] = {1, 1, 0, 1, 255};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(GetFontNameByIndex(i), families[i].face);
    EXPECT_EQ(GetFontScriptFlag(i), scripts[i]) << i;
    ASSERT_EQ(SelectFontByIndex(i), 1);
    EXPECT_EQ(IsCurrentFontProportional(), pitches[i]) << i;
  }
  EXPECT_EQ(GetFontNameByIndex(-1), nullptr);
  EXPECT_EQ(GetFontNameByIndex(5), nullptr);
  EXPECT_EQ(FindFontByName("Face A"), 0);  // the first of its entries
  EXPECT_EQ(FindFontByName("Face"), -1);   // whole names only
  EXPECT_EQ(FindFontByName("face a"), -1);
}

TEST_F(FontsTest, SelectionBelongsToTheCurrentSlotAndRefusalsChangeNothing) {
  const FontFamilyInfo families[] = {{"One", "欧文", 0}, {"Two", "欧文", 0}, {"Three", "欧文", 0}};
  Install(families, 3);
  SetCurrentFontSlot(3);
  EXPECT_EQ(SelectFontByName("Three"), 1);
  // Indices run from 0 to 2 here, so 3 and -1 are both just outside. A refused call returns 0 and
  // leaves the face chosen before it.
  EXPECT_EQ(SelectFontByIndex(3), 0);
  EXPECT_EQ(SelectFontByIndex(-1), 0);
  EXPECT_EQ(SelectFontByName("Four"), 0);
  EXPECT_EQ(GetCurrentFontIndex(), 2);
  EXPECT_STREQ(GetCurrentFontName(), "Three");
  SetCurrentFontSlot(0);
  EXPECT_EQ(GetCurrentFontIndex(), 0);
  EXPECT_EQ(SelectFontByIndex(1), 1);
  SetCurrentFontSlot(3);
  EXPECT_EQ(GetCurrentFontIndex(), 2);

  ResetFontSlots();  // back to start-up: every slot on its default face, slot 0 current
  EXPECT_EQ(CurrentFontSlotIndex(), 0);
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    SetCurrentFontSlot(slot);
    EXPECT_EQ(GetCurrentFontIndex(), 0);
  }
}

TEST_F(FontsTest, EverySlotStartsOnTheFirstInstalledDefaultFace) {
  struct Case {
    std::vector<FontFamilyInfo> families;
    const char* expected;  // null: an empty catalogue
  };
  // Preference decides, not catalogue order: 標準ゴシック wins although ＭＳ 明朝 is listed before it, and
  // ＭＳ 明朝 wins over an earlier 標準明朝. ＭＳ Ｐゴシック does not count as a default face. With no default
  // face installed, entry 0 is taken.
  const Case cases[] = {
      {{{"Other", "欧文", 0}, {"ＭＳ 明朝", "日本語", kFixed}, {"標準ゴシック", "日本語", kFixed}},
       "標準ゴシック"},
      {{{"ＭＳ Ｐゴシック", "日本語", kVariable}, {"ＭＳ ゴシック", "日本語", kFixed}},
       "ＭＳ ゴシック"},
      {{{"Other", "欧文", 0}, {"標準明朝", "日本語", kFixed}, {"ＭＳ 明朝", "日本語", kFixed}},
       "ＭＳ 明朝"},
      {{{"Other", "欧文", 0}, {"Another", "欧文", 0}}, "Other"},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    Install(c.families.data(), static_cast<int>(c.families.size()));
    for (int slot = 0; slot < kFontSlotCount; ++slot) {
      SetCurrentFontSlot(slot);
      if (c.expected)
        EXPECT_STREQ(GetCurrentFontName(), c.expected);
      else
        EXPECT_EQ(GetCurrentFontName(), nullptr);
    }
    SetCurrentFontSlot(0);
    EXPECT_EQ(CurrentFontSlotIndex(), 0);
    const FontSlot& slot = FontSlotAt(7);
    EXPECT_EQ(slot.size, 20u);
    EXPECT_EQ(slot.line_height, 20u);
    EXPECT_EQ(slot.colour, 0xFFFFFFu);
    EXPECT_EQ(slot.second_colour, 0xFFFFFFu);
    EXPECT_EQ(slot.gradient_mode, 1);
    EXPECT_EQ(slot.antialias, 1);
  }
  EXPECT_EQ(GetFontCount(), 0);
  EXPECT_EQ(GetFontScriptFlag(0), 1);
}

TEST_F(FontsTest, GlyphsRenderAtFourTimesTheSizeWhenAntialiased) {
  for (uint8_t antialias : {0, 1, 2}) {
    Width("あ", 20, antialias);
    const GlyphSurface& glyph = FontSlotAt(0).glyph;
    EXPECT_EQ(glyph.side, 128);
    // One bit per pixel, so 2048 bytes. The box is the same with and without antialiasing; only
    // mode 1 makes the font four times as high, 80 for size 20.
    EXPECT_EQ(glyph.byte_count, 128u * 128 / 8);
    EXPECT_EQ(glyph.key_font_height, antialias == 1 ? 80 : 20);
    EXPECT_STREQ(glyph.last_character, "あ");
  }
}

TEST_F(FontsTest, FixedPitchGivesHalfTheSizeForOneByteAndTheSizeForTwo) {
  ASSERT_EQ(IsCurrentFontProportional(), 0);  // "ＭＳ ゴシック"
  // Half the size is cut to a whole number: 21 gives 10 and 1 gives 0.
  for (uint32_t size : {1u, 20u, 21u, 256u}) {
    for (const char* text : {"A", " ", "i", "\x82"}) {  // a lead byte ending the text is one byte
      EXPECT_EQ(Width(text, size), static_cast<int32_t>(size / 2)) << text << size;
    }
    // The width is that of one character, so ＷＷ measures no wider than あ.
    for (const char* text : {"あ", "　", "ＷＷ"})
      EXPECT_EQ(Width(text, size), static_cast<int32_t>(size));
  }
  int32_t width = 0, height = 0;
  MeasureText("A", 20, 37, 0, 1, &width, &height);
  EXPECT_EQ(height, 37);
}

TEST_F(FontsTest, ProportionalWidthAndHeightComeFromTheInk) {
  ASSERT_EQ(SelectFontByName("ＭＳ Ｐゴシック"), 1);
  ASSERT_EQ(IsCurrentFontProportional(), 1);
  struct Case {
    const char* text;
    uint32_t size, line_height, bold;
    uint8_t antialias;
  };
  const Case cases[] = {
      {"あ", 20, 20, 0, 1}, {"い", 20, 40, 0, 1},   {"A", 20, 20, 0, 1}, {"l", 40, 12, 1, 1},
      {"あ", 20, 30, 0, 0}, {"W", 33, 50, 0, 0},    {"漢", 9, 9, 1, 0},  {"　", 20, 20, 0, 1},
      {" ", 20, 2, 0, 0},   {"字", 256, 300, 0, 1}, {"x", 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    const int length = static_cast<uint8_t>(c.text[0]) >= 0x81 ? 2 : 1;
    const int32_t scale = c.antialias == 1 ? 4 : 1;
    const int32_t font_height = static_cast<int32_t>(c.size) * scale;
    const SyntheticInk ink = SyntheticGlyphInk(c.text, length, font_height, c.bold != 0);
    // Without ink the scan finds column 0 and no row.
    const int32_t max_x = ink.right > ink.left ? ink.right - 1 : 0;
    // The height is the distance from the ink's top row to the end of the box, not the height of
    // the ink itself.
    const int32_t top = ink.right > ink.left ? GlyphBoxSize[c.size] - ink.top : 0;
    int32_t width = 0, height = 0;
    MeasureText(c.text, c.size, c.line_height, c.bold, c.antialias, &width, &height);
    // The scan is divided by the scale before 4 is added, and the sum is then capped. A blank at
    // size 20 gives 0 / 4 + 4 = 4 wide; the blank with line height 2 has its height cut from 4 to
    // 2.
    EXPECT_EQ(width, std::min<int32_t>(c.size, max_x / scale + 4)) << c.text << c.size;
    EXPECT_EQ(height, std::min<int32_t>(c.line_height, top / scale + 4)) << c.text << c.size;
    EXPECT_LE(width, static_cast<int32_t>(c.size));
    EXPECT_EQ(FontSlotAt(0).glyph.last_width, width);
    EXPECT_EQ(FontSlotAt(0).glyph.last_height, height);
  }
}

TEST_F(FontsTest, ObjectsAreKeptWhileTheKeyHoldsAndMadeAnewWhenAnyPartChanges) {
  // A result of 1 means the objects were made, 0 that the old ones were kept. Up to the change of
  // face, each later call changes one argument against the call before it, or none where 0 is
  // expected.
  EXPECT_EQ(PrepareGlyphSurface(20, 20, 0, 80, 128), 1);
  EXPECT_EQ(PrepareGlyphSurface(20, 20, 0, 80, 128), 0);
  EXPECT_EQ(PrepareGlyphSurface(21, 20, 0, 80, 128), 1);
  EXPECT_EQ(PrepareGlyphSurface(21, 22, 0, 80, 128), 1);
  EXPECT_EQ(PrepareGlyphSurface(21, 22, 0, 84, 128), 1);
  EXPECT_EQ(PrepareGlyphSurface(21, 22, 1, 84, 128), 1);
  EXPECT_EQ(PrepareGlyphSurface(21, 22, 1, 84, 128), 0);
  // The face is part of the key too, though it is not an argument.
  ASSERT_EQ(SelectFontByIndex(2), 1);
  EXPECT_EQ(PrepareGlyphSurface(21, 22, 1, 84, 128), 1);
  SetCurrentFontSlot(1);  // each slot has objects of its own
  EXPECT_EQ(PrepareGlyphSurface(21, 22, 1, 84, 128), 1);
  FreeFontSlots();
  EXPECT_EQ(FontSlotAt(1).glyph.bits, nullptr);
  EXPECT_EQ(PrepareGlyphSurface(21, 22, 1, 84, 128), 1);
}

TEST_F(FontsTest, ObjectsThatCannotBeMadeMeasureNothingAndAreTriedAgain) {
  const std::pair<GlyphObjectsResult, uint32_t> failures[] = {
      {GlyphObjectsResult::kBitmapFailed, kErrOutOfMemory},
      {GlyphObjectsResult::kFontFailed, kErrFontCreate}};
  for (auto [failure, number] : failures) {
    // Objects kept from the earlier round would satisfy the key and hide the failure, so they are
    // freed first.
    FreeFontSlots();
    SetSyntheticGlyphFailure(failure);
    int32_t width = -1, height = -1;
    EXPECT_EQ(MeasureText("あ", 20, 20, 0, 1, &width, &height), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(gErrorReport.last_number, number);
    EXPECT_EQ(StopFlag, 1);
    StopFlag = 0;
    SetSyntheticGlyphFailure(GlyphObjectsResult::kMade);
    // The failed attempt must not leave a valid key behind: the same call now renders and gives
    // the full 20 of fixed pitch.
    EXPECT_EQ(Width("あ", 20), 20);
  }
  // Sizes without a glyph box are not rendered at all.
  for (uint32_t size : {0u, 257u, 0xFFFFFFFFu}) EXPECT_EQ(Width("あ", size), 0) << size;
}

TEST_F(FontsTest, ACatalogueWithoutMemoryIsReported) {
  // The allocation that fails moves further on each round, so a catalogue broken off part-way must
  // also end up with no entries.
  for (uint32_t failing = 1; failing <= 3; ++failing) {
    FailAllocationAfter(failing);
    EXPECT_EQ(InitFontCatalogue(), -1);
    FailAllocationAfter(0);
    EXPECT_EQ(gErrorReport.last_number, kErrOutOfMemory);
    EXPECT_EQ(GetFontCount(), 0);
    StopFlag = 0;
  }
}

}  // namespace
}  // namespace qv
