// The picture command as scripts use it: which operation a line runs, the checks before it, and
// what the objects look like afterwards. The operations' own results are the operations' tests.
#include "commands/cg_process_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/error_report.h"
#include "graphics/compositor.h"
#include "tests/unit/cg_script_fixture.h"
#include "text/fonts.h"

namespace qv {
namespace {

class CgProcessTest : public CgScriptFixture {
 protected:
  void SetUp() override {
    CgScriptFixture::SetUp();
    WritePicture("a.bmp", 5, 3, 9);
  }
  // Runs the lines after loading a.bmp (5 x 3) as W0/a.
  void RunOnPicture(const std::string& lines) {
    Run("cg(name = \"a\", file = \"a.bmp\", order = 1)\n" + lines);
  }
  std::vector<uint8_t> Pixels(const ImagePayload* image) {
    return {image->pixels, image->pixels + static_cast<size_t>(image->width) * image->height * 4};
  }
};

TEST_F(CgProcessTest, TheFirstGivenOperationOfEachChainRuns) {
  // A scaling given with a blur: only the scaling runs.
  RunOnPicture("cg_process(name = \"a\", scale_nearest = 1, width = 10, height = 6, blur = 1)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  const ImagePayload* a = Image("W0/a");
  ASSERT_EQ(a->width, 10);
  ASSERT_EQ(a->height, 6);
  EXPECT_EQ(Pixel(a, 1, 1), Pixel(a, 0, 0));  // doubled pixels, not blurred ones
  EXPECT_EQ(Pixel(a, 2, 0), 0xFF090001u);
  Restart();

  // A blur given with a blit: the blur goes to the source object and the blit never runs.
  RunOnPicture("cg_process(name = \"a\", s1 = \"b\", blur = 0, blit = 1)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  const ImagePayload* b = Image("W0/b");
  ASSERT_TRUE(b && b->pixels);
  EXPECT_EQ(b->width, 5);
  EXPECT_EQ(Pixel(b, 0, 0), 0xFF090000u);  // blue (0 + 1) / 2 at the left edge
  EXPECT_EQ(Pixel(b, 2, 1), 0xFF090102u);
}

TEST_F(CgProcessTest, TheFontSlotStaysAfterASecondChainOperationOnly) {
  RunOnPicture("cg_process(name = \"a\", s1 = \"b\", font_slot = 3, draw_text = 1, text = \"A\", "
               "blit = 1)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_EQ(CurrentFontSlotIndex(), 3);
  Restart();
  RunOnPicture("cg_process(name = \"a\", font_slot = 3, draw_text = 1, text = \"A\")");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_EQ(CurrentFontSlotIndex(), 0);
  // Drawing without a text ends the turn without a report.
  Restart();
  ResetErrorReport();
  RunOnPicture("cg_process(name = \"a\", draw_text = 1)");
  EXPECT_EQ(gErrorReport.last_number, 0u);
}

TEST_F(CgProcessTest, ARectanglePastThePictureIsClampedForFiltersOnly) {
  // Clamped for a filter: the copy into b is the whole 5-pixel width.
  RunOnPicture("cg_process(name = \"a\", s1 = \"b\", negative = 1, x1 = 105)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_EQ(Image("W0/b")->width, 5);
  Restart();
  // As given to the resize: margins 0 left, 105 right, the default 0 top and 2 bottom.
  RunOnPicture("cg_process(name = \"a\", resize = 1, x1 = 105)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_EQ(Image("W0/a")->width, 5 + 105);
  EXPECT_EQ(Image("W0/a")->height, 3 + 2);
}

TEST_F(CgProcessTest, AFolderIsComposedBeforeItIsRead) {
  Run("cg(name = \"box/\", width = 6, height = 4, order = 2)\n"
      "cg(name = \"box/a\", file = \"a.bmp\", order = 1, x = 1, y = 1)\n"
      "cg_process(name = \"box/\", s1 = \"copy\", copy = 1)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  const ImagePayload* copy = Image("W0/copy");
  ASSERT_TRUE(copy && copy->pixels);
  EXPECT_EQ(copy->width, 6);
  EXPECT_EQ(Pixel(copy, 1, 1), 0xFF090000u);
  EXPECT_EQ(Pixel(copy, 0, 0), 0u);
}

TEST_F(CgProcessTest, AMissingPictureIsNoError) {
  Run("cg_process(name = \"ghost\", blur = 1)");
  EXPECT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
}

TEST_F(CgProcessTest, ChecksReportTheirErrorsAndKeepNewSources) {
  struct Case {
    const char* line;
    uint32_t error;
  };
  const Case cases[] = {
      {"cg_process(name = \"a\", s1 = \"made\", brightness = 1, p1 = -1)", 101000},
      {"cg_process(name = \"a\", trim = 1, p1 = 16)", 101000},
      {"cg_process(name = \"a\", scale_nearest = 1, width = 8193, height = 2)", 101000},
      {"cg_process(name = \"a\", scale_nearest = 1, width100 = 99, height = 2)", 101000},
      {"cg_process(name = \"a\", scale_nearest = 1, width = 2, height = 0)", 101000},
      {"cg_process(name = \"a\", s1 = \"b\", swap = 1, y1 = 1)", 101281},
      {"cg_process(name = \"a\", rotate = 1, x0 = 0)", 101282},
      {"cg_process(name = \"a\", mosaic = 1, y0 = 1)", 101283},
      {"cg_process(name = \"a\", shuffle = 1, x1 = 1)", 101284},
      {"cg(name = \"f/\", width = 2, height = 2, order = 3)\ncg_process(name = \"a\", s1 = \"f/\", "
       "blit = 1)",
       101291},
      {"cg_process(name = \"a\", copy = 1)", 101296},
      {"cg_process(name = \"a\", swap_all = 1)", 101297},
      {"cg_process(name = \"a\", wipe = 1)", 101298},
      {"cg_process(name = \"a\", font_slot = 8, draw_text = 1, text = \"A\")", 101000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResetErrorReport();
    RunOnPicture(c.line);
    EXPECT_EQ(gErrorReport.last_number, c.error);
    EXPECT_EQ(StopFlag.load(), 1);
    Restart();
  }
  // The source named before the failing check stays, an empty picture.
  RunOnPicture("cg_process(name = \"a\", s1 = \"made\", brightness = 1, p1 = -1)");
  ASSERT_TRUE(Image("W0/made"));
  EXPECT_EQ(Image("W0/made")->pixels, nullptr);
}

TEST_F(CgProcessTest, ScalingsAcceptTheWidestPicture) {
  RunOnPicture("cg_process(name = \"a\", scale_nearest = 1, width = 8192, height = 1)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  EXPECT_EQ(Image("W0/a")->width, 8192);
}

TEST_F(CgProcessTest, SwapExchangesNamesAndPlaces) {
  WritePicture("b.bmp", 2, 2, 1);
  Run("cg(name = \"a\", file = \"a.bmp\", order = 1, x = 3)\n"
      "cg(name = \"b\", file = \"b.bmp\", order = 2, x = 7)\n"
      "cg_process(name = \"a\", s1 = \"b\", swap = 1)");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  const ImagePayload* a = Image("W0/a");
  EXPECT_EQ(a->width, 2);  // the name a now shows b's picture
  EXPECT_EQ(a->x, 3);      // where a was shown
  EXPECT_EQ(Node("W0/a")->order_key, 1);
}

}  // namespace
}  // namespace qv
