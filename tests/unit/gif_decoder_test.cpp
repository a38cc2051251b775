// The GIF decoder over files made by the test's own writer (tests/unit/gif_files.h): the picture
// shown, the frame records kept, the LZW edge cases and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_cache.h"
#include "graphics/gif_decoder.h"
#include "graphics/gif_frames.h"
#include "graphics/image_loader.h"
#include "tests/unit/gif_files.h"
#include "tests/unit/test_pixels.h"

namespace qv {
namespace {

using test::CodeBytes;
using test::GifImage;
using test::GifWriter;

// Four colours: 0 red, 1 green, 2 blue, 3 white.
const std::vector<uint8_t> kColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                   kWhite = 0xFFFFFFFFu, kClear = kTransparentPixel;

GifImage Image(uint16_t width, uint16_t height, std::vector<uint8_t> indices) {
  GifImage image;
  image.width = width;
  image.height = height;
  image.minimum_code_size = 2;
  image.indices = std::move(indices);
  return image;
}

class GifDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    payload_ = NewImagePayload(&node_);
  }
  void TearDown() override {
    FreeImagePayload(payload_);
    ResetEngineState();
  }

  // Through LoadCg, as a script's picture: the error reported last, 0 for none.
  uint32_t Load(const std::vector<uint8_t>& file) {
    gFileCache.groups[0].clear();
    gFileCache.groups[0].push_back({"pic.gif", kTypeGif, file});
    gErrorReport.last_number = 0;
    StopFlag = 0;
    result_ = LoadCg(payload_, "pic.gif");
    return gErrorReport.last_number;
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> pixels(size_t(payload_->width) * payload_->height);
    std::memcpy(pixels.data(), payload_->pixels, pixels.size() * 4);
    return pixels;
  }
  std::vector<uint8_t> Indices(size_t frame) const {
    const GifFrame* record = GifFrameOf(payload_, frame);
    if (!record) return {};
    return {record->Indices(), record->Indices() + size_t{record->width} * record->height};
  }

  ObjectNode node_{};
  ImagePayload* payload_ = nullptr;
  int result_ = 0;
};

TEST_F(GifDecoderTest, FirstFrameOnTheLogicalScreen) {
  GifImage full = Image(3, 2, {0, 1, 2, 3, 3, 0});
  GifImage narrow = Image(3, 1, {2, 1, 0});
  GifImage beyond = Image(3, 2, {0, 1, 2, 3, 3, 0});
  beyond.left = 2;
  beyond.top = 1;
  GifImage one_short = full;
  one_short.lzw.drop_last = 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<uint32_t> pixels;
    uint8_t has_alpha;
  };
  const Case cases[] = {
      {"plain",
       GifWriter(3, 2, kColours).Image(full).Finish(),
       {kRed, kGreen, kBlue, kWhite, kWhite, kRed},
       0},
      {"transparent index",
       GifWriter(3, 2, kColours).Control(0, true, 0, 3).Image(full).Finish(),
       {kRed, kGreen, kBlue, kClear, kClear, kRed},
       1},
      {"image on the top rows",
       GifWriter(3, 2, kColours).Image(narrow).Finish(),
       {kBlue, kGreen, kRed, kClear, kClear, kClear},
       1},
      {"image past the screen is clipped",
       GifWriter(3, 2, kColours).Image(beyond).Finish(),
       {kClear, kClear, kClear, kClear, kClear, kRed},
       1},
      {"alpha from the first frame, not the last control",
       GifWriter(3, 2, kColours).Image(full).Control(0, true, 0, 3).Image(full).Finish(),
       {kRed, kGreen, kBlue, kWhite, kWhite, kRed},
       0},
      {"end code one index early",
       GifWriter(3, 2, kColours).Image(one_short).Finish(),
       {kRed, kGreen, kBlue, kWhite, kWhite, kRed},
       0},
      {"extensions of several sub-blocks are skipped",
       GifWriter(3, 2, kColours)
           .Extension(0xFE, "one", {})
           .Extension(0xFE, "first", {"second", std::string(255, 'c')})
           .Extension(0xFF, "XMP DataXMP", {"<?xpacket", std::string(200, 'x'), "\x01\x02"})
           .Extension(0x01, std::string(12, '\0'), {"shown", "text"})
           .Extension(0xF9, std::string("\x00\x00\x00\x00", 4), {"odd"})
           .Image(full)
           .Finish(),
       {kRed, kGreen, kBlue, kWhite, kWhite, kRed},
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.file), 0u) << c.what;
    ASSERT_EQ(result_, 0) << c.what;
    EXPECT_EQ(payload_->width, 3) << c.what;
    EXPECT_EQ(payload_->height, 2) << c.what;
    EXPECT_EQ(Pixels(), c.pixels) << c.what;
    EXPECT_EQ(payload_->has_alpha, c.has_alpha) << c.what;
    EXPECT_EQ(gGifDecoder.damaged_rows, 0u) << c.what;
  }
}

TEST_F(GifDecoderTest, InterlacedTwinDecodesToTheSamePicture) {
  // 11 rows reach every pass; runs of one index make strings that span rows.
  std::vector<uint8_t> indices(5 * 11);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = (i / 7) % 4;
  GifImage plain = Image(5, 11, indices);
  GifImage interlaced = plain;
  interlaced.interlaced = true;
  ASSERT_EQ(Load(GifWriter(5, 11, kColours).Image(plain).Finish()), 0u);
  std::vector<uint32_t> expected = Pixels();
  EXPECT_EQ(Indices(0), indices);
  ASSERT_EQ(Load(GifWriter(5, 11, kColours).Image(interlaced).Finish()), 0u);
  EXPECT_EQ(Pixels(), expected);
  EXPECT_EQ(Indices(0), indices);
}

TEST_F(GifDecoderTest, EveryImageIsKeptAsAFrameRecord) {
  GifImage first = Image(2, 2, {0, 1, 2, 3});
  GifImage second = Image(1, 2, {3, 1});
  second.left = 1;
  second.local_colours = {1, 2, 3, 4, 5, 6};  // overwrites entries 0 and 1 from here on
  GifImage third = Image(2, 1, {1, 0});
  third.top = 1;
  ASSERT_EQ(Load(GifWriter(2, 2, kColours)
                     .Loop(7)
                     .Control(2, true, 15, 1)
                     .Image(first)
                     .Image(second)  // takes the carried control state
                     .Control(1, false, 40, 0)
                     .Image(third)
                     .Finish()),
            0u);
  ASSERT_EQ(GifFrameCount(payload_), 3u);
  EXPECT_EQ(Pixels(), (std::vector<uint32_t>{kRed, kClear, kBlue, kWhite}));
  struct Expected {
    uint32_t left, top, width, height, disposal, transparent, delay, index, loop;
    std::vector<uint8_t> indices;
    uint8_t colour0_red;
  };
  const Expected expected[] = {{0, 0, 2, 2, 2, 1, 15, 1, 7, {0, 1, 2, 3}, 255},
                               {1, 0, 1, 2, 2, 1, 15, 1, 7, {3, 1}, 1},
                               {0, 1, 2, 1, 1, 0, 40, 0, 7, {1, 0}, 1}};
  for (size_t i = 0; i < 3; ++i) {
    const GifFrame& f = *GifFrameOf(payload_, i);
    const Expected& e = expected[i];
    EXPECT_EQ((std::vector<uint32_t>{f.left, f.top, f.width, f.height, f.disposal, f.transparent,
                                     f.delay, f.transparent_index, f.loop_count}),
              (std::vector<uint32_t>{e.left, e.top, e.width, e.height, e.disposal, e.transparent,
                                     e.delay, e.index, e.loop}))
        << "frame " << i;
    EXPECT_EQ(Indices(i), e.indices) << "frame " << i;
    EXPECT_EQ(f.colours[0], e.colour0_red) << "frame " << i;
    EXPECT_EQ(f.colours[9], 255) << "entry 3 stays the global one, frame " << i;
  }

  // A shorter file into the same payload: the table stays, the surplus records go, and rows the
  // data does not reach read 0, not the earlier file's indices.
  const void* table = payload_->gif_frames;
  GifImage cut = Image(2, 2, {3, 3, 3, 3});
  cut.data = CodeBytes({{4, 3}, {3, 3}});  // clear, one index, then the data ends
  ASSERT_EQ(Load(GifWriter(2, 2, kColours).Image(cut).Finish()), 0u);
  EXPECT_EQ(payload_->gif_frames, table);
  EXPECT_EQ(GifFrameCount(payload_), 1u);
  EXPECT_EQ(Indices(0), (std::vector<uint8_t>{3, 0, 0, 0}));
  EXPECT_EQ(GifFrameOf(payload_, 0)->loop_count, 1u);
}

TEST_F(GifDecoderTest, LzwTableEdges) {
  // 256 colours of noise fill the table many times over.
  std::vector<uint8_t> noise = TestPicture(64, 64, 3);
  noise.resize(64 * 64);
  std::vector<uint8_t> runs(40 * 40);
  for (size_t i = 0; i < runs.size(); ++i) runs[i] = (i / 300) % 2;
  std::vector<uint8_t> small(16 * 16);
  for (size_t i = 0; i < small.size(); ++i) small[i] = (i * 7) % 3;

  struct Case {
    const char* what;
    uint16_t width;
    std::vector<uint8_t> indices;
    uint8_t minimum;
    bool clear_when_full;
    size_t block_size;
  };
  const Case cases[] = {
      {"table cleared when full", 64, noise, 8, true, 255},
      {"full table frozen without a clear code", 64, noise, 8, false, 255},
      {"long runs (codes used as they are made)", 40, runs, 2, true, 255},
      {"widest minimum code size", 16, small, 11, false, 1},
      {"narrowest minimum code size", 16, std::vector<uint8_t>(256, 1), 1, true, 3},
  };
  for (const Case& c : cases) {
    GifImage image;
    image.width = c.width;
    image.height = static_cast<uint16_t>(c.indices.size() / c.width);
    image.minimum_code_size = c.minimum;
    image.indices = c.indices;
    image.lzw.clear_when_full = c.clear_when_full;
    image.block_size = c.block_size;
    EXPECT_EQ(Load(GifWriter(image.width, image.height).Image(image).Finish()), 0u) << c.what;
    EXPECT_EQ(Indices(0), c.indices) << c.what;
    EXPECT_EQ(gGifDecoder.damaged_rows, 0u) << c.what;
  }
}

TEST_F(GifDecoderTest, DamagedCodesStopOnlyTheirRow) {
  // Minimum 2: clear 4, end 5, first made entry 6. Every code read (the end code too) moves the
  // counter on, and the fourth code after a clear is 4 bits wide.
  struct Case {
    const char* what;
    uint16_t width, height;
    std::vector<std::pair<uint32_t, uint32_t>> codes;
    std::vector<uint8_t> indices;
    uint32_t damaged;
  };
  const Case cases[] = {
      {"undefined code, then a string made only of the next entry with no previous code",
       1,
       3,
       {{4, 3}, {7, 3}, {6, 3}, {1, 3}, {5, 3}},
       {0, 0, 1},
       2},
      {"end code two indices early goes on with the next row",
       3,
       2,
       {{4, 3}, {2, 3}, {5, 3}, {3, 3}, {3, 4}, {3, 4}, {5, 4}},
       {2, 0, 0, 3, 3, 3},
       1},
      {"a string runs over into the next row",
       3,
       2,
       {{4, 3}, {1, 3}, {1, 3}, {6, 3}, {2, 4}, {5, 4}},
       {1, 1, 1, 1, 2, 0},
       0},
      {"data ending mid-image leaves index 0",
       2,
       3,
       {{4, 3}, {3, 3}, {2, 3}, {1, 3}},
       {3, 2, 1, 0, 0, 0},
       0},
  };
  for (const Case& c : cases) {
    GifImage image = Image(c.width, c.height, {});
    image.data = CodeBytes(c.codes);
    EXPECT_EQ(Load(GifWriter(c.width, c.height, kColours).Image(image).Finish()), 0u) << c.what;
    EXPECT_EQ(Indices(0), c.indices) << c.what;
    EXPECT_EQ(gGifDecoder.damaged_rows, c.damaged) << c.what;
  }

  // A large image whose data ends at once is no work per code: it loads at once as index 0.
  GifImage huge = Image(8192, 8192, {});
  huge.data = CodeBytes({{4, 3}, {1, 3}});
  ASSERT_EQ(Load(GifWriter(1, 1, kColours).Image(huge).Finish()), 0u);
  const GifFrame* frame = GifFrameOf(payload_, 0);
  EXPECT_EQ(frame->Indices()[0], 1);
  EXPECT_EQ(frame->Indices()[size_t{8192} * 8192 - 1], 0);
}

TEST_F(GifDecoderTest, RefusedFiles) {
  GifImage image = Image(2, 1, {1, 2});
  GifImage wide = image;
  wide.width = 8193;
  GifImage tall = image;
  tall.height = 8193;
  GifImage code_size_12 = image;
  code_size_12.minimum_code_size = 12;
  code_size_12.data = {0};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t first_error;  // reported by the decoder before LoadCg's 100215
  };
  const Case cases[] = {
      {"screen over 8192", GifWriter(8193, 1, kColours).Image(image).Finish(), kErrPictureSize},
      {"screen without rows", GifWriter(2, 0, kColours).Image(image).Finish(), kErrPictureSize},
      {"image over 8192 wide", GifWriter(2, 1, kColours).Image(wide).Finish(), kErrPictureSize},
      {"image over 8192 tall", GifWriter(2, 1, kColours).Image(tall).Finish(), kErrPictureSize},
      {"no image", GifWriter(2, 1, kColours).Control(0, 0, 0, 0).Finish(), 0},
      {"unknown extension", GifWriter(2, 1, kColours).Extension(0x02, "", {}).Image(image).Finish(),
       0},
      {"unknown block", GifWriter(2, 1, kColours).Image(image).Raw({0x2D}).Finish(), 0},
      {"no trailer", GifWriter(2, 1, kColours).Image(image).Finish(false), 0},
      {"minimum code size 12", GifWriter(2, 1, kColours).Image(code_size_12).Finish(), 0},
  };
  for (const Case& c : cases) {
    if (c.first_error) {
      gErrorReport.last_number = 0;
      EXPECT_EQ(DecodeGif(c.file.data(), c.file.size(), payload_, "pic.gif"), -1) << c.what;
      EXPECT_EQ(gErrorReport.last_number, c.first_error) << c.what;
    }
    EXPECT_EQ(Load(c.file), kErrGifLoad) << c.what;
    EXPECT_EQ(result_, -1) << c.what;
    EXPECT_NE(StopFlag.load(), 0) << c.what;
  }
}

TEST_F(GifDecoderTest, FramesPastTheTableOrTheBudgetAreNotKept) {
  GifImage dot = Image(1, 1, {2});
  GifWriter many(1, 1, kColours);
  for (size_t i = 0; i < kMaxGifFrames + 5; ++i) many.Image(dot);
  ASSERT_EQ(Load(many.Finish()), 0u);
  EXPECT_EQ(GifFrameCount(payload_), kMaxGifFrames);
  EXPECT_EQ(Pixels(), std::vector<uint32_t>{kBlue});

  // Room for the first two records only; the first is kept whatever the budget.
  gGifDecoder.frame_bytes_budget = 2 * GifFrameBytes(10, 10);
  GifImage big = Image(10, 10, std::vector<uint8_t>(100, 1));
  ASSERT_EQ(Load(GifWriter(10, 10, kColours).Image(big).Image(big).Image(dot).Finish()), 0u);
  EXPECT_EQ(GifFrameCount(payload_), 2u);
  gGifDecoder.frame_bytes_budget = 1;
  ASSERT_EQ(Load(GifWriter(10, 10, kColours).Image(big).Image(dot).Finish()), 0u);
  EXPECT_EQ(GifFrameCount(payload_), 1u);
  EXPECT_EQ(Pixels(), std::vector<uint32_t>(100, kGreen));
}

}  // namespace
}  // namespace qv
