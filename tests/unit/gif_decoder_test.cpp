// The GIF decoder over files made by the test's own writer (tests/unit/gif_files.h): the picture
// shown, the frame records kept, the LZW edge cases and the refusals; then over real files,
// against giflib and netpbm.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_cache.h"
#include "graphics/codecs/gif_decoder.h"
#include "graphics/codecs/gif_frames.h"
#include "graphics/codecs/image_loader.h"
#include "tests/unit/gif_files.h"
#include "tests/unit/test_pixels.h"

#if !defined(_WIN32) && defined(QV_HAVE_GIFLIB)
#include <cstdio>

#include "tests/unit/giflib_reader.h"
#include "tests/unit/sample_files.h"
#endif

namespace qv {
namespace {

using test::CodeBytes;
using test::GifImage;
using test::GifWriter;

// Four colours: 0 red, 1 green, 2 blue, 3 white.
const std::vector<uint8_t> kColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
// Alpha is in the top byte, then red, green and blue. These words must match the payload's pixel
// bytes as read back by a 32-bit copy.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                   kWhite = 0xFFFFFFFFu, kClear = kTransparentPixel;

// A minimum code size of 2 covers the indices 0 to 3, one for each entry of kColours, and makes
// the first codes 3 bits wide. Tests that need other code sizes fill a GifImage themselves.
GifImage Image(uint16_t width, uint16_t height, std::vector<uint8_t> indices) {
  GifImage image;
  image.width = width;
  image.height = height;
  image.minimum_code_size = 2;
  image.indices = std::move(indices);
  return image;
}

// One payload serves all loads of a test, so a second Load also shows what an earlier file leaves
// behind in it.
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
    // A refused file leaves both the error number and StopFlag set; clearing them first makes what
    // is read afterwards belong to this load alone.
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
  // The rows are packed at the frame's own width, not the screen's. Without a record the result is
  // empty, which fails a comparison instead of reading through null.
  std::vector<uint8_t> Indices(size_t frame) const {
    const GifFrame* record = GifFrameOf(payload_, frame);
    if (!record) return {};
    return {record->Indices(), record->Indices() + size_t{record->width} * record->height};
  }

  ObjectNode node_{};
  ImagePayload* payload_ = nullptr;
  int result_ = 0;
};

// Each case loads into the same payload and expects a 3 x 2 screen, its pixels listed top row
// first. Where the first image leaves a pixel uncovered or transparent, kClear and has_alpha 1 are
// expected.
TEST_F(GifDecoderTest, FirstFrameOnTheLogicalScreen) {
  GifImage full = Image(3, 2, {0, 1, 2, 3, 3, 0});
  GifImage narrow = Image(3, 1, {2, 1, 0});
  // At left 2, top 1 only the image's upper left index, 0, lands on the 3 x 2 screen: the last
  // pixel is red and the other five stay clear.
  GifImage beyond = Image(3, 2, {0, 1, 2, 3, 3, 0});
  beyond.left = 2;
  beyond.top = 1;
  // The encoder leaves out the last index, which is 0. The pixel not reached is expected as index
  // 0 too, so the picture equals the full one and the row does not count as damaged.
  GifImage one_short = full;
  one_short.lzw.drop_last = 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<uint32_t> pixels;
    uint8_t has_alpha;
  };
  // Control(0, true, 0, 3) makes index 3 transparent, so both white pixels turn clear; the same
  // control after the first image must change nothing on screen. In the extension case the
  // explicit length 4 keeps the zero bytes, which would otherwise end the string at once.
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

// The writer stores the 11 rows in the order 0, 8, then 4, then 2, 6, 10, then 1, 3, 5, 7, 9, and
// the decoder must put them back, in the picture and in the frame record alike.
TEST_F(GifDecoderTest, InterlacedTwinDecodesToTheSamePicture) {
  // 11 rows reach every pass; runs of one index make strings that span rows.
  std::vector<uint8_t> indices(5 * 11);
  // Runs of 7 over rows of 5: row 0 is all 0 and row 1 is 0, 0, 1, 1, 1, so neighbouring rows
  // differ.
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

// The records must carry control state and loop count on until the next block changes them, while
// the picture shows the first image alone.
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
  // Index 1 is transparent under the first control block, so green reads as clear. The second and
  // third images are not drawn over this picture.
  EXPECT_EQ(Pixels(), (std::vector<uint32_t>{kRed, kClear, kBlue, kWhite}));
  struct Expected {
    uint32_t left, top, width, height, disposal, transparent, delay, index, loop;
    std::vector<uint8_t> indices;
    uint8_t colour0_red;
  };
  // The second row repeats disposal 2, transparent 1, delay 15 and index 1 from the first control
  // block; the third takes 1, 0, 40 and 0 from the other. Red of entry 0 falls from 255 to 1 with
  // the second image's local table.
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
    // Byte 9 is the red of entry 3, at 3 * 3; the local table has two entries and ends at byte 5.
    EXPECT_EQ(f.colours[9], 255) << "entry 3 stays the global one, frame " << i;
  }

  // A shorter file into the same payload: the table stays, the surplus records go, and rows the
  // data does not reach read 0, not the earlier file's indices.
  const void* table = payload_->gif_frames;
  GifImage cut = Image(2, 2, {3, 3, 3, 3});
  // The two codes take 6 bits, padded to one byte with two zero bits, too few for another 3-bit
  // code.
  cut.data = CodeBytes({{4, 3}, {3, 3}});  // clear, one index, then the data ends
  ASSERT_EQ(Load(GifWriter(2, 2, kColours).Image(cut).Finish()), 0u);
  EXPECT_EQ(payload_->gif_frames, table);
  EXPECT_EQ(GifFrameCount(payload_), 1u);
  EXPECT_EQ(Indices(0), (std::vector<uint8_t>{3, 0, 0, 0}));
  // This file has no loop block, so the count is back at 1 and not the 7 of the file before.
  EXPECT_EQ(GifFrameOf(payload_, 0)->loop_count, 1u);
}

// Only indices are compared, as these files carry no colour table. They come out equal only if the
// decoder changes its code width at the same codes as the encoder.
TEST_F(GifDecoderTest, LzwTableEdges) {
  // 256 colours of noise: nearly every code makes an entry, so the table is full after about
  // 3800 codes. The noise comes twice, so the second time strings of the last entries made
  // before the table filled come again and their codes are used once it is full.
  std::vector<uint8_t> noise = TestPicture(64, 64, 3);  // 16384 bytes: 128 x 128 indices
  noise.insert(noise.end(), noise.begin(), noise.end());
  std::vector<uint8_t> runs(40 * 40);
  // Runs of 300. After a clear the encoder sends 0, makes entry 6 for the string 0, 0 and sends 6
  // next, at a moment when the decoder has not finished that entry and must build it from the
  // previous string.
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
  // Minimum 8 puts the first made entry at 258, so 3838 entries fill the table to 4096. Minimum 11
  // starts with 12-bit codes, the widest there are, and one-byte sub-blocks split each of them.
  // Minimum 1 starts at 2 bits, with clear 2, end 3 and the first entry 4.
  const Case cases[] = {
      {"table cleared when full", 128, noise, 8, true, 255},
      {"full table frozen without a clear code", 128, noise, 8, false, 255},
      {"long runs (codes used as they are made)", 40, runs, 2, true, 255},
      {"widest minimum code size, one-byte sub-blocks", 16, small, 11, false, 1},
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
  // In the first case 7 is undefined and 6 has no previous string to build on, so two rows of one
  // pixel are damaged and code 1 lands in the third. In the run-over case 1, 1 makes entry 6, the
  // string 1, 1, which fills the third place of row 0 and the first of row 1; 2 follows, and the
  // end code one index early is no damage.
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
  // The unknown block and the absent trailer come after a complete image, and the file is refused
  // all the same. Cases with first_error 0 are checked through LoadCg only.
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
      // Called directly, as LoadCg reports its own number afterwards and so replaces the decoder's
      // in last_number.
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
  // The third image is a single dot, and even that is over a budget used up exactly by the two big
  // records.
  ASSERT_EQ(Load(GifWriter(10, 10, kColours).Image(big).Image(big).Image(dot).Finish()), 0u);
  EXPECT_EQ(GifFrameCount(payload_), 2u);
  // One byte cannot hold the 100 indices of the big image, so its record is there only because the
  // first one is exempt.
  gGifDecoder.frame_bytes_budget = 1;
  ASSERT_EQ(Load(GifWriter(10, 10, kColours).Image(big).Image(dot).Finish()), 0u);
  EXPECT_EQ(GifFrameCount(payload_), 1u);
  EXPECT_EQ(Pixels(), std::vector<uint32_t>(100, kGreen));
}

// --- Real input: giflib's sample pictures --------------------------------------------------------

#if !defined(_WIN32) && defined(QV_HAVE_GIFLIB)

// The pictures of giflib's Debian source package (pic/ and doc/whatsinagif: an interlaced twin,
// transparency, animations), which scripts/build_deps.sh unpacks. Where giflib reads a file
// cleanly, every frame's place, graphic control fields, colour table and indices must equal
// giflib's, and the picture shown must have the first frame's colours as netpbm's giftopnm gives
// them. Natively only, and only when giflib's development files were found.
std::vector<std::string> SampleGifs() {
  std::string source = test::SourceFolder("QV_GIFLIB_SOURCE", QV_GIFLIB_SOURCE);
  std::vector<std::string> files = test::FilesIn(source + "/pic", ".gif");
  std::vector<std::string> more = test::FilesIn(source + "/doc/whatsinagif", ".gif");
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

// What a frame record should hold, from giflib's per-image extension blocks: the control state
// and loop count carry over to later images, and local colour tables overwrite the shared one.
struct Carried {
  // A file without a loop block is expected to have loop 1, the other fields 0.
  uint32_t disposal = 0, transparent = 0, delay = 0, index = 0, loop = 1;
  uint8_t colours[kGifColourEntries * 3] = {};

  void Take(const ColorMapObject* map) {
    // A null map ends the loop at once and leaves the colours alone; a short one replaces its
    // first entries and keeps the rest.
    for (int i = 0; map && i < map->ColorCount && i < 256; ++i) {
      colours[3 * i] = map->Colors[i].Red;
      colours[3 * i + 1] = map->Colors[i].Green;
      colours[3 * i + 2] = map->Colors[i].Blue;
    }
  }
  void Take(const SavedImage& image) {
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
      const ExtensionBlock& block = image.ExtensionBlocks[i];
      if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount >= 4) {
        // The flags 0x09 give disposal 2, as 0x09 >> 2 is 2, and transparent 1 from the lowest
        // bit.
        disposal = (block.Bytes[0] >> 2) & 7;
        transparent = block.Bytes[0] & 1;
        delay = block.Bytes[1] | block.Bytes[2] << 8;
        index = block.Bytes[3];
      }
      // An application block with an 11-byte identifier counts as a loop block when a continuation
      // of 3 bytes follows; the name itself is not looked at.
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          i + 1 < image.ExtensionBlockCount &&
          image.ExtensionBlocks[i + 1].Function == CONTINUE_EXT_FUNC_CODE &&
          image.ExtensionBlocks[i + 1].ByteCount == 3) {
        const GifByteType* loop_block = image.ExtensionBlocks[i + 1].Bytes;
        loop = loop_block[1] | loop_block[2] << 8;
      }
    }
    Take(image.ImageDesc.ColorMap);
  }
};

void CompareFrames(const std::string& path, const GifFileType& gif, const ImagePayload* payload) {
  // A fatal failure leaves this helper only; the calling test goes on with its next step.
  ASSERT_EQ(GifFrameCount(payload), std::min<size_t>(gif.ImageCount, kMaxGifFrames)) << path;
  Carried carried;
  carried.Take(gif.SColorMap);
  for (size_t i = 0; i < GifFrameCount(payload); ++i) {
    const SavedImage& image = gif.SavedImages[i];
    // The image's blocks are taken before its record is compared, because they apply to this image
    // and to those after it.
    carried.Take(image);
    const GifFrame& frame = *GifFrameOf(payload, i);
    const GifImageDesc& desc = image.ImageDesc;
    std::string what = path + " frame " + std::to_string(i);
    EXPECT_EQ((std::vector<uint32_t>{frame.left, frame.top, frame.width, frame.height,
                                     frame.disposal, frame.transparent, frame.delay,
                                     frame.transparent_index, frame.loop_count}),
              (std::vector<uint32_t>{uint32_t(desc.Left), uint32_t(desc.Top), uint32_t(desc.Width),
                                     uint32_t(desc.Height), carried.disposal, carried.transparent,
                                     carried.delay, carried.index, carried.loop}))
        << what;
    EXPECT_EQ(std::memcmp(frame.colours, carried.colours, sizeof carried.colours), 0) << what;
    size_t count = size_t(desc.Width) * desc.Height;
    EXPECT_EQ(std::memcmp(frame.Indices(), image.RasterBits, count), 0) << what;
  }
}

// The picture against giftopnm's colours of the first image, at its place.
void CompareFirstPicture(const std::string& path, const ImagePayload* payload) {
  test::Pnm pnm;
  ASSERT_TRUE(test::RunPnmTool("giftopnm '" + path + "'", &pnm)) << path;
  const GifFrame& first = *GifFrameOf(payload, 0);
  ASSERT_EQ(pnm.width, first.width) << path;
  ASSERT_EQ(pnm.height, first.height) << path;
  for (uint32_t y = 0; y < pnm.height; ++y) {
    for (uint32_t x = 0; x < pnm.width; ++x) {
      size_t at = (size_t{y} * pnm.width + x) * pnm.channels;
      // With one channel the steps are 1 / 3 = 0, so grey serves as red, green and blue; with
      // three they are 1 and 2.
      uint32_t r = pnm.samples[at], g = pnm.samples[at + pnm.channels / 3],
               b = pnm.samples[at + 2 * (pnm.channels / 3)];
      uint8_t index = first.Indices()[size_t{y} * first.width + x];
      uint32_t alpha = first.transparent && index == first.transparent_index ? 0 : 255;
      uint32_t want = b | g << 8 | r << 16 | alpha << 24;
      uint32_t got;
      std::memcpy(&got,
                  payload->pixels + ((first.top + y) * size_t(payload->width) + first.left + x) * 4,
                  4);
      if (got != want) {
        ADD_FAILURE() << path << ": pixel " << x << "," << y << " is " << std::hex << got
                      << ", giftopnm's " << want;
        return;
      }
    }
  }
}

TEST_F(GifDecoderTest, GiflibSamplesDecodeAsGiflibAndGiftopnmSeeThem) {
  std::vector<std::string> files = SampleGifs();
  if (files.empty()) GTEST_SKIP() << "giflib's source package is not unpacked (build_deps.sh)";
  bool netpbm = test::HasTool("giftopnm");
  size_t compared = 0;
  for (const std::string& path : files) {
    std::vector<uint8_t> bytes = test::ReadBytes(path);
    int decoded = DecodeGif(bytes.data(), bytes.size(), payload_, "sample.gif");
    // Cleared so that a file the decoder refuses does not carry its stop over to the next.
    StopFlag = 0;
    GifFileType* gif = test::GiflibSlurp(bytes.data(), bytes.size());
    // A file giflib cannot read, or one without images, is not judged, whatever DecodeGif
    // returned.
    if (gif && gif->ImageCount > 0) {
      EXPECT_EQ(decoded, 0) << path;
      if (decoded == 0) {
        CompareFrames(path, *gif, payload_);
        if (netpbm) CompareFirstPicture(path, payload_);
        ++compared;
      }
    }
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
  std::printf("%zu giflib sample files compared\n", compared);
  // Guards against a run that passes because hardly any file was compared.
  EXPECT_GT(compared, 20u);
}

#endif

}  // namespace
}  // namespace qv
