/*
 * Checks the picture loader against pictures whose pixels are known in advance, and checks that
 * damaged files are refused with the right error number. Test files are built in memory, written
 * to a private folder or put in the engine's file cache, loaded into one payload and compared word
 * by word. Errors and message boxes are read back from a headless log, which is emptied by each
 * read, so a test that loops over cases must read it after a failing load. The QCG damage tests
 * call the decoder directly, and the E-mote tests replace the library with a recorder that keeps
 * the order of calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/frame_pacing.h"
#include "foundation/headless_log.h"
#include "foundation/memory.h"
#include "foundation/platform.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/worker_pool.h"
#include "media/emote_binding.h"
#include "media/emote_state.h"
#include "media/psd_psb_loader.h"
#include "tests/unit/image_files.h"
#include "tests/unit/sample_files.h"
#include "tests/unit/test_folder.h"

namespace qv {
namespace {

using test::PutU32;

// What a load should give: the picture's words (B, G, R, A bytes as one little-endian word) and
// whether its alpha counts.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  uint8_t has_alpha = 0;
};

// The alpha is widened before its shift because 255 << 24 does not fit a signed int; the other
// three channels stay below 2^24. Bgra(0x11, 0x22, 0x33, 0xFF) gives 0xFF332211.
uint32_t Bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return b | g << 8 | r << 16 | static_cast<uint32_t>(a) << 24;
}
// Maps an expected pixel to what the loader must leave in the payload: with zero alpha the colour
// is lost and kTransparentPixel takes its place. Expected pictures can therefore keep the file's
// own colours, or plain 0, for transparent pixels.
uint32_t Shown(uint32_t pixel) { return pixel >> 24 ? pixel : kTransparentPixel; }

class ImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();  // names without extension try .png, .bmp, .jpg ...
    RegisterPsdPsbDecoders();
    payload_ = NewImagePayload(&node_);
    // Test processes run side by side: the log lives in this test's own folder.
    log_ = folder_.path() + "/headless.log";
    // A log left at this path by an earlier run would be read as this test's records.
    std::remove(log_.c_str());
    SetHeadlessLogPathForTest(log_.c_str());
  }
  void TearDown() override {
    SetHeadlessLogPathForTest("");
    std::remove(log_.c_str());
    FreeImagePayload(payload_);
    ResetEngineState();
  }

  // The errors and message boxes of the run so far, as "error 100070" and "box <text>", and a
  // clean slate for the next.
  std::vector<std::string> TakeRecords() {
    // Reads the log line by line and keeps two kinds of line, in the order they were written.
    // Tests compare the whole list, so an extra report fails them just as a missing one does.
    std::ifstream in(log_, std::ios::binary);
    std::vector<std::string> records;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("error\tnumber=", 0) == 0) {
        // "error", the tab and "number=" take 13 characters, and the number is taken as the six
        // digits after them.
        records.push_back("error " + line.substr(13, 6));
      } else if (line.rfind("msgbox\t", 0) == 0) {
        // The added 6 is the length of the tab and "text=". When no tab follows the text, find
        // gives npos and the huge count is cut by substr at the end of the line.
        size_t text = line.find("\ttext=") + 6;
        records.push_back("box " + line.substr(text, line.find('\t', text) - text));
      }
    }
    // Closed before the removal, since some platforms refuse to delete a file that is still open.
    in.close();
    std::remove(log_.c_str());
    // Clears the error state and the stop flag, so that one case's failure cannot influence the
    // next load in the same test.
    ResetErrorReport();
    StopFlag = 0;
    return records;
  }

  // Puts a file straight into the first cache group with an explicit type. The type decides the
  // decoder, not the extension: tests store QCG, PSD and WAV data under .png names.
  void CacheFile(const std::string& name, uint8_t type, std::vector<uint8_t> bytes) {
    gFileCache.groups[0].push_back({name, type, std::move(bytes)});
  }

  // Copies the payload's picture as width * height words without row padding. Use it only after a
  // successful load, since a refused one can leave pixels null.
  Picture Loaded() const {
    Picture picture{payload_->width, payload_->height, {}, payload_->has_alpha};
    picture.pixels.resize(size_t(picture.width) * picture.height);
    std::memcpy(picture.pixels.data(), payload_->pixels, picture.pixels.size() * 4);
    return picture;
  }

  // Compares the payload with the expected picture and reports the first differing pixel only, so
  // a wrong decode does not flood the output. Only the expected side goes through Shown: the
  // loaded pixels must already have their transparent ones replaced.
  void ExpectPicture(const Picture& expected, const std::string& what) {
    Picture got = Loaded();
    EXPECT_EQ(got.width, expected.width) << what;
    EXPECT_EQ(got.height, expected.height) << what;
    EXPECT_EQ(got.has_alpha, expected.has_alpha) << what;
    // Without this return the loop could index past the end of a shorter expected list.
    if (got.pixels.size() != expected.pixels.size()) return;
    for (size_t i = 0; i < got.pixels.size(); ++i) {
      if (got.pixels[i] == Shown(expected.pixels[i])) continue;
      ADD_FAILURE() << what << ": pixel " << i << " is " << std::hex << got.pixels[i]
                    << ", expected " << Shown(expected.pixels[i]);
      return;
    }
  }

  TestFolder folder_;
  // The payload is created with this node's address. TearDown frees the payload while the node
  // still exists.
  ObjectNode node_{};
  // Made in SetUp and freed in TearDown. Loops load into it again and again, so each load must
  // also replace the picture of the one before.
  ImagePayload* payload_ = nullptr;
  std::string log_;
};

TEST_F(ImageLoaderTest, MissingFileAndEmptyNameGiveTheBlankPicture) {
  // A fixed clock makes the frame pacing's reference time predictable: the blank load must set it
  // to exactly 4242.
  gHeadlessPlatform.time_fixed = true;
  gHeadlessPlatform.time_ms = 4242;
  // A stale name is planted so that the check below proves the blank picture clears it.
  std::strcpy(payload_->file_name, "old.psb");
  EXPECT_EQ(LoadCgOrBlank(payload_, "nothing\\here"), 0);
  ExpectPicture({1, 1, {0}, 0}, "missing");
  EXPECT_STREQ(payload_->file_name, "");
  EXPECT_EQ(gFramePacing.reference_time, 4242u);

  // Set by hand, because the blank picture must also reset an alpha flag left by an earlier
  // picture.
  payload_->has_alpha = 1;
  EXPECT_EQ(LoadCgOrBlank(payload_, ""), 0);
  ExpectPicture({1, 1, {0}, 0}, "empty name");
  EXPECT_TRUE(TakeRecords().empty());
}

TEST(FixTransparentPixels, OnlyFullyTransparentPixelsChange) {
  // Alpha 0 is replaced whatever the colour (0x00123456), while alpha 1 (0x01FFFFFF) and opaque
  // black (0xFF000000) must stay as they are.
  std::vector<uint32_t> pixels = {0x00000000, 0x01FFFFFF, 0x00123456, 0xFF000000, 0x80402010, 0};
  ImagePayload payload{};
  payload.width = 5;  // the sixth word lies beyond the picture and stays
  payload.height = 1;
  // The payload borrows the vector's memory here, so it must not be passed to FreeImagePayload.
  payload.pixels = reinterpret_cast<uint8_t*>(pixels.data());
  FixTransparentPixels(&payload);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{kTransparentPixel, 0x01FFFFFF, kTransparentPixel,
                                           0xFF000000, 0x80402010, 0}));
}

// --- BMP ---------------------------------------------------------------------------------------

// A bitmap of the given depth filled with varied values, and the picture it must give.
std::pair<test::BmpLayout, Picture> BmpCase(uint16_t bits, int32_t width, int32_t height) {
  test::BmpLayout layout;
  layout.width = width;
  layout.height = height;
  layout.bit_count = bits;
  Picture picture{width, height, {}, uint8_t(bits == 32)};
  // Four values are drawn per pixel whatever the depth, and the seed mixes depth and width so that
  // the cases differ: 24 bits at width 3 uses seed 24 * 131 + 3 = 3147.
  std::vector<uint8_t> values = test::TestBytes(size_t(width) * height * 4, bits * 131 + width);
  if (bits <= 8) {
    // From entry 191 on, the sum carries into the fourth byte: 191 * 0x010203 + 0x405060 =
    // 0x0100D09D. The expected pixel is still 0xFF00D09D, so a loader that took that byte as alpha
    // would fail.
    for (uint32_t i = 0; i < (1u << bits); ++i) layout.palette.push_back(0x010203u * i + 0x405060u);
  }
  // Starts at zero because the packed indices below are ORed into their bytes.
  layout.rows.assign(layout.RowBytes() * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = layout.rows.data() + y * layout.RowBytes();
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* v = &values[(size_t(y) * width + x) * 4];
      if (bits <= 8) {
        uint32_t index = v[0] & ((1u << bits) - 1);
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 3 lies in byte 1
        // with shift 8 - 4 - 4 = 0; at 1 bit, x = 9 lies in byte 1 with shift 8 - 1 - 1 = 6.
        int shift = 8 - bits - (x * bits) % 8;
        row[x * bits / 8] |= static_cast<uint8_t>(index << shift);
        picture.pixels.push_back(layout.palette[index] | 0xFF000000u);
      } else if (bits == 24) {
        std::memcpy(row + 3 * x, v, 3);
        picture.pixels.push_back(Bgra(v[0], v[1], v[2], 255));
      } else {
        // Pixels 1, 4, 7 and so on get alpha 0 but keep their colour bytes, which the loader must
        // then replace. Pictures one pixel wide have no such column.
        uint8_t alpha = x % 3 == 1 ? 0 : v[3];  // some pixels fully transparent
        std::memcpy(row + 4 * x, v, 3);
        row[4 * x + 3] = alpha;
        picture.pixels.push_back(Bgra(v[0], v[1], v[2], alpha));
      }
    }
  }
  return {layout, picture};
}

// The widths cover rows that need padding to a multiple of four and rows that don't: 3 pixels of
// 24 bits take 9 bytes, stored as 12; 33 pixels of 1 bit take 5, stored as 8; 8 pixels of 4 bits
// take exactly 4.
TEST_F(ImageLoaderTest, BmpDepthsWidthsAndRowPadding) {
  struct Case {
    uint16_t bits;
    int32_t width, height;
  } cases[] = {{1, 1, 2}, {1, 9, 3}, {1, 33, 2}, {4, 1, 1},  {4, 3, 3},  {4, 8, 2},  {8, 1, 4},
               {8, 5, 3}, {8, 6, 2}, {24, 1, 3}, {24, 3, 2}, {24, 7, 5}, {32, 1, 1}, {32, 3, 4}};
  for (const Case& c : cases) {
    auto [layout, expected] = BmpCase(c.bits, c.width, c.height);
    std::string what = std::to_string(c.bits) + " bits, " + std::to_string(c.width) + " x " +
                       std::to_string(c.height);
    folder_.Write("pic.bmp", test::EncodeBmp(layout));
    ASSERT_EQ(LoadCg(payload_, "pic.bmp"), 0) << what;
    ExpectPicture(expected, what);
  }
  EXPECT_TRUE(TakeRecords().empty());
}

TEST_F(ImageLoaderTest, BmpColourTableEdges) {
  // Indices beyond a two-entry table read opaque black.
  test::BmpLayout layout;
  layout.width = 4;
  layout.bit_count = 8;
  layout.palette = {0x112233, 0x445566};
  layout.rows = {1, 0, 200, 255};
  folder_.Write("short.bmp", test::EncodeBmp(layout));
  ASSERT_EQ(LoadCg(payload_, "short"), 0);
  ExpectPicture({4, 1, {0xFF445566, 0xFF112233, 0xFF000000, 0xFF000000}, 0}, "short table");

  // A larger info header moves the table behind it.
  layout.info_size = 124;
  // The table now starts at 14 + 124 = 138 instead of 54, and the pixels at 146. Reading the table
  // at a fixed 54 would give wrong colours.
  folder_.Write("v5.bmp", test::EncodeBmp(layout));
  ASSERT_EQ(LoadCg(payload_, "v5.bmp"), 0);
  ExpectPicture({4, 1, {0xFF445566, 0xFF112233, 0xFF000000, 0xFF000000}, 0}, "v5 header");

  // 16 bits are not decoded: the picture is transparent, never stale memory.
  layout = {};
  layout.width = 3;
  layout.bit_count = 16;
  // One row of 3 pixels at 2 bytes each, filled with a non-zero byte so that data copied through
  // by mistake would show in the result.
  layout.rows.assign(6, 0xAB);
  folder_.Write("deep.bmp", test::EncodeBmp(layout));
  ASSERT_EQ(LoadCg(payload_, "deep.bmp"), 0);
  ExpectPicture({3, 1, {0, 0, 0}, 0}, "16 bits");
  EXPECT_TRUE(TakeRecords().empty());
}

TEST_F(ImageLoaderTest, DamagedBmpIsRefusedBeforeAnythingIsSized) {
  auto [base_layout, unused] = BmpCase(24, 4, 2);
  const std::vector<uint8_t> base = test::EncodeBmp(base_layout);
  // Makes an otherwise well-formed two-pixel file that claims run-length compression, so the
  // compression field alone is the ground for refusal.
  auto rle = [](uint16_t bits, uint32_t compression) {
    test::BmpLayout layout;
    layout.width = 2;
    layout.bit_count = bits;
    layout.compression = compression;
    layout.palette = {0, 0xFFFFFF};
    layout.rows.assign(layout.RowBytes(), 0);
    return test::EncodeBmp(layout);
  };
  // The base file has 54 header bytes and two rows of 12, 78 in all. Height 3 would need 54 + 36 =
  // 90 bytes and gives 100080. A width or height of 8193 would not fit the file either, yet must
  // give 100091, so the size limit has to be tested before the row data. 0xFFFFFFFB is width -5
  // and 0xFFFFFFFE height -2. Offset 0xFFFFFFF0 would wrap if the end of the rows were added up in
  // 32 bits.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>*)> damage;
    uint32_t error;
  } cases[] = {
      {"not BM", [](auto* f) { (*f)[1] = 'X'; }, 100070},
      {"shorter than its headers", [](auto* f) { f->resize(50); }, 100070},
      {"pixel offset 10", [](auto* f) { PutU32(f, 10, 10); }, 100080},
      {"pixel offset past the end", [](auto* f) { PutU32(f, 10, 0xFFFFFFF0u); }, 100080},
      {"last row cut short", [](auto* f) { f->pop_back(); }, 100080},
      {"taller than the file", [](auto* f) { PutU32(f, 22, 3); }, 100080},
      {"width 8193", [](auto* f) { PutU32(f, 18, 8193); }, 100091},
      {"height 8193", [](auto* f) { PutU32(f, 22, 8193); }, 100091},
      {"width 0", [](auto* f) { PutU32(f, 18, 0); }, 100091},
      {"negative width", [](auto* f) { PutU32(f, 18, 0xFFFFFFFBu); }, 100091},
      {"height 0", [](auto* f) { PutU32(f, 22, 0); }, 100091},
      {"top-down rows", [](auto* f) { PutU32(f, 22, 0xFFFFFFFEu); }, 100092},
      {"8-bit run lengths", [&](auto* f) { *f = rle(8, 1); }, 100090},
      {"4-bit run lengths", [&](auto* f) { *f = rle(4, 2); }, 100090},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so the damage does not add up from case to case.
    std::vector<uint8_t> file = base;
    c.damage(&file);
    folder_.Write("bad.bmp", file);
    EXPECT_EQ(LoadCg(payload_, "bad.bmp"), -1) << c.what;
    // A refused file must leave no picture behind, neither a half-made one nor the one before.
    EXPECT_EQ(payload_->pixels, nullptr) << c.what;
    EXPECT_EQ(TakeRecords(), std::vector<std::string>{"error " + std::to_string(c.error)})
        << c.what;
  }
}

// --- PNG ---------------------------------------------------------------------------------------

struct PngCase {
  const char* what;
  test::PngLayout layout;
  Picture expected;
};

// Builds PNG layouts together with the pixels they must decode to, worked out here from the raw
// samples and not by libpng.
std::vector<PngCase> PngCases() {
  std::vector<PngCase> cases;
  // The returned reference points into the vector and is invalid once another case is added; each
  // block below therefore finishes its case before the next call.
  auto add = [&](const char* what, int colour_type, int depth, uint32_t w, uint32_t h,
                 bool interlaced, uint8_t has_alpha) -> PngCase& {
    PngCase& c = cases.emplace_back();
    c.what = what;
    c.layout.width = w;
    c.layout.height = h;
    c.layout.colour_type = colour_type;
    c.layout.bit_depth = depth;
    c.layout.interlaced = interlaced;
    c.layout.samples = test::TestBytes(c.layout.PngRowBytes() * h, w * 7 + depth);
    // The alpha flag follows the colour type: files with an alpha channel expect 1, while grey or
    // palette files with tRNS expect 0 even though some of their pixels are transparent.
    c.expected = {int32_t(w), int32_t(h), {}, has_alpha};
    return c;
  };
  {
    PngCase& c = add("grey 8", PNG_COLOR_TYPE_GRAY, 8, 5, 3, false, 0);
    for (uint8_t v : c.layout.samples) c.expected.pixels.push_back(Bgra(v, v, v, 255));
  }
  {
    PngCase& c = add("grey 2", PNG_COLOR_TYPE_GRAY, 2, 7, 2, false, 0);
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 7; ++x) {
        // Seven 2-bit pixels take 2 bytes per row, the first pixel in the top bits: x = 5 is in
        // byte 1 with shift 6 - 2 = 4. Multiplying by 85 spreads 0 to 3 over 0, 85, 170 and 255.
        uint8_t v = (c.layout.samples[y * 2 + x / 4] >> (6 - 2 * (x % 4)) & 3) * 85;
        c.expected.pixels.push_back(Bgra(v, v, v, 255));
      }
  }
  {
    PngCase& c = add("grey 8 with a transparent value", PNG_COLOR_TYPE_GRAY, 8, 6, 2, false, 0);
    // Makes sure the transparent value occurs in both rows, at pixel 3 of the first and pixel 2 of
    // the second. A random sample that happens to be 7 is covered by the comparison below.
    c.layout.samples[3] = c.layout.samples[8] = 7;
    c.layout.has_trans_colour = true;
    c.layout.trans_colour.gray = 7;
    for (uint8_t v : c.layout.samples) c.expected.pixels.push_back(Bgra(v, v, v, v == 7 ? 0 : 255));
  }
  {
    PngCase& c = add("grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 3, 3, false, 1);
    for (size_t i = 0; i < c.layout.samples.size(); i += 2) {
      uint8_t v = c.layout.samples[i], a = c.layout.samples[i + 1];
      c.expected.pixels.push_back(Bgra(v, v, v, a));
    }
  }
  // Both rounds use the same size and seed, hence the same samples, so the interlaced file must
  // decode to the very same picture.
  for (bool interlaced : {false, true}) {
    PngCase& c = add(interlaced ? "RGBA 8 interlaced" : "RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 13,
                     11, interlaced, 1);
    for (size_t i = 0; i < c.layout.samples.size(); i += 4) {
      // i moves by 4, so this picks pixels 1, 6, 11 and so on, one in five, and makes them fully
      // transparent.
      if (i % 20 == 4) c.layout.samples[i + 3] = 0;
      const uint8_t* s = &c.layout.samples[i];
      c.expected.pixels.push_back(Bgra(s[2], s[1], s[0], s[3]));
    }
  }
  {
    PngCase& c = add("RGB 16", PNG_COLOR_TYPE_RGB, 16, 4, 3, false, 0);
    for (size_t i = 0; i < c.layout.samples.size(); i += 6) {
      const uint8_t* s = &c.layout.samples[i];  // big-endian: the high byte first
      // The low byte is dropped, not rounded: a sample of 0x12FF must read 0x12.
      c.expected.pixels.push_back(Bgra(s[4], s[2], s[0], 255));
    }
  }
  {
    PngCase& c = add("palette 4 with tRNS", PNG_COLOR_TYPE_PALETTE, 4, 5, 4, false, 0);
    for (int i = 0; i < 16; ++i)
      c.layout.palette.push_back({uint8_t(i * 16), uint8_t(255 - i), uint8_t(i * 3)});
    // Shorter than the palette on purpose: indices 4 to 15 have no tRNS entry and must be opaque.
    c.layout.palette_alpha = {0, 128, 255, 7};
    for (uint32_t y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < 5; ++x) {
        // Five 4-bit pixels take 3 bytes per row, the even pixel in the high half: x = 3 is the
        // low half of byte 1. The shift binds tighter than the mask.
        uint8_t index = c.layout.samples[y * 3 + x / 2] >> (x % 2 ? 0 : 4) & 15;
        png_color p = c.layout.palette[index];
        uint8_t a = index < 4 ? c.layout.palette_alpha[index] : 255;
        c.expected.pixels.push_back(Bgra(p.blue, p.green, p.red, a));
      }
  }
  return cases;
}

TEST_F(ImageLoaderTest, PngColourTypesDepthsAndInterlace) {
  for (const PngCase& c : PngCases()) {
    folder_.Write("pic.png", test::EncodePng(c.layout));
    ASSERT_EQ(LoadCg(payload_, "pic"), 0) << c.what;
    ExpectPicture(c.expected, c.what);
  }
  EXPECT_TRUE(TakeRecords().empty());
}

TEST_F(ImageLoaderTest, PngGammaIsCorrectedForTheDisplay) {
  test::PngLayout layout;
  layout.width = 256;
  layout.colour_type = PNG_COLOR_TYPE_GRAY;
  layout.gamma = 1.0;  // linear samples
  for (int v = 0; v < 256; ++v) layout.samples.push_back(uint8_t(v));
  folder_.Write("linear.png", test::EncodePng(layout));
  ASSERT_EQ(LoadCg(payload_, "linear.png"), 0);
  Picture got = Loaded();
  for (int v = 0; v < 256; ++v) {
    // Linear samples are brightened for a display gamma of 2.2: sample 64 should come out near
    // 136. The tolerance of 1 leaves room for rounding.
    double want = 255 * std::pow(v / 255.0, 1 / 2.2);
    EXPECT_NEAR(got.pixels[v] & 0xFF, want, 1.0) << v;
  }
}

TEST_F(ImageLoaderTest, DamagedPngIsAnErrorNotACrash) {
  // A PNG ends with a 12-byte IEND chunk, and the 4 bytes before it are the last data chunk's CRC.
  // Cutting 20 bytes thus removes the last 4 data bytes as well. The cut at 20 falls inside the
  // IHDR fields, after the 8-byte signature, length, type and width.
  const std::vector<uint8_t> good = test::EncodePng(PngCases()[0].layout);
  test::PngLayout wide;
  wide.width = 8193;
  wide.colour_type = PNG_COLOR_TYPE_GRAY;
  wide.samples.assign(8193, 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t error;
  } cases[] = {
      {"not a PNG", {'x', 'y', 'z'}, 100200},
      {"empty", {}, 100200},
      {"cut inside the image data", {good.begin(), good.end() - 20}, 100200},
      {"cut inside the header", {good.begin(), good.begin() + 20}, 100200},
      {"8193 wide", test::EncodePng(wide), 100091},
  };
  std::vector<uint8_t> bad_crc = good;
  // The byte changed is the fourth from the end of the chunk's data; the file keeps its length and
  // structure, so only checksums can reveal the damage.
  bad_crc[good.size() - 20] ^= 0x55;  // inside the last image data chunk
  for (Case& c : cases) {
    folder_.Write("bad.png", c.file);
    EXPECT_EQ(LoadCg(payload_, "bad.png"), -1) << c.what;
    EXPECT_EQ(TakeRecords(), std::vector<std::string>{"error " + std::to_string(c.error)})
        << c.what;
  }
  folder_.Write("bad.png", bad_crc);
  EXPECT_EQ(LoadCg(payload_, "bad.png"), -1);
  EXPECT_EQ(TakeRecords(), std::vector<std::string>{"error 100200"});
}

// Memory running out at any of libpng's allocations fails the load with the reader's one report
// and leaves nothing behind (the sanitizers' leak check sees the rest).
TEST_F(ImageLoaderTest, PngLoadWithoutMemoryAtAnyStepIsOneReportNotACrash) {
  const PngCase c = PngCases()[0];
  folder_.Write("pic.png", test::EncodePng(c.layout));
  uint32_t failing = 1;
  // Moves the failure one allocation further each round until a load gets through with none
  // failing. The limit of 200 keeps the loop finite should that never happen.
  for (; failing < 200; ++failing) {
    FailAllocationAfter(failing);
    const int result = LoadCg(payload_, "pic");
    // Switched off before the log is read, so that the failure is confined to the load itself.
    FailAllocationAfter(0);
    const std::vector<std::string> records = TakeRecords();
    // The successful load also ends the loop with its picture in the payload, which the last check
    // compares: the failed attempts before it must not have spoiled anything.
    if (result == 0) break;
    EXPECT_EQ(result, -1) << "allocation " << failing;
    // Counts error lines alone, so a message box beside the error is accepted.
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const std::string& r) { return r.rfind("error ", 0) == 0; }),
              1)
        << "allocation " << failing;
  }
  EXPECT_GT(failing, 3u) << "libpng's allocations are counted too";
  ExpectPicture(c.expected, c.what);
}

// --- JPEG --------------------------------------------------------------------------------------

TEST_F(ImageLoaderTest, JpegColourAndGreyMatchLibjpegsOwnDecode) {
  // Sizes such as 17 x 9 and 13 x 7 leave partly filled blocks at the right and bottom edges, and
  // the progressive cases need several scans for one picture.
  struct Case {
    const char* what;
    uint32_t width, height;
    int components;
    bool progressive;
  } cases[] = {{"colour", 17, 9, 3, false},
               {"colour, width a multiple of 4", 16, 8, 3, false},
               {"grey", 13, 7, 1, false},
               {"progressive colour", 96, 64, 3, true},
               {"progressive grey", 40, 24, 1, true}};
  for (const Case& c : cases) {
    std::vector<uint8_t> file = test::EncodeJpeg(
        c.width, c.height, c.components,
        test::TestBytes(size_t(c.width) * c.height * c.components, c.width), 90, c.progressive);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> reference;
    ASSERT_TRUE(test::ReferenceJpegPixels(file, &w, &h, &reference)) << c.what;
    folder_.Write("photo.jpg", file);
    ASSERT_EQ(LoadCg(payload_, "photo"), 0) << c.what;
    // The match must be exact although JPEG is lossy, because both sides decode the same file; the
    // original samples are not compared.
    ExpectPicture({int32_t(w), int32_t(h), reference, 0}, c.what);
    // For grey files the three channels must also be equal, a check that does not depend on the
    // reference decode.
    if (c.components == 1) {
      for (uint32_t pixel : Loaded().pixels) {
        ASSERT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF) << c.what;
        ASSERT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF) << c.what;
      }
    }
  }
  EXPECT_TRUE(TakeRecords().empty());
}

TEST_F(ImageLoaderTest, CmykJpegShowsItsColours) {
  // libjpeg writes CMYK with Adobe's marker, whose samples hold 255 - ink: 255, 0, 255, 255 is
  // full magenta ink and nothing else.
  std::vector<uint8_t> samples;
  for (int i = 0; i < 16 * 16; ++i) samples.insert(samples.end(), {255, 0, 255, 255});
  folder_.Write("cmyk.jpg", test::EncodeJpeg(16, 16, 4, samples, 100));
  ASSERT_EQ(LoadCg(payload_, "cmyk.jpg"), 0);
  for (uint32_t pixel : Loaded().pixels) {
    // Full magenta is blue 255, green 0, red 255. Compression may shift a channel slightly, hence
    // the tolerance of 2, but alpha must be exactly 255.
    ASSERT_NEAR(pixel & 0xFF, 255, 2);
    ASSERT_NEAR(pixel >> 8 & 0xFF, 0, 2);
    ASSERT_NEAR(pixel >> 16 & 0xFF, 255, 2);
    ASSERT_EQ(pixel >> 24, 255u);
  }
}

// The first half of a JPEG file, closed by an end-of-image marker: its markers are complete, its
// entropy data ends in the middle of the picture.
std::vector<uint8_t> EndedEarly(const std::vector<uint8_t>& jpeg) {
  std::vector<uint8_t> file(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  // 0xFF 0xD9 is JPEG's end-of-image marker. With it the file looks properly closed, so the
  // missing entropy data itself has to be noticed.
  file.insert(file.end(), {0xFF, 0xD9});
  return file;
}

TEST_F(ImageLoaderTest, DamagedJpegIsAnErrorNotACrash) {
  std::vector<uint8_t> good = test::EncodeJpeg(32, 32, 3, test::TestBytes(32 * 32 * 3, 5));
  std::vector<uint8_t> wide = test::EncodeJpeg(8193, 1, 1, std::vector<uint8_t>(8193, 9));
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    // A list because the picture that is too wide leaves two records, the size error and then the
    // JPEG reader's own. libjpeg by default only warns about data that ends early and goes on;
    // here such files must be refused, even when just the two marker bytes are gone.
    std::vector<std::string> records;
  } cases[] = {
      {"not a JPEG", {1, 2, 3, 4}, {"error 100210"}},
      {"empty", {}, {"error 100210"}},
      {"cut inside the scan", {good.begin(), good.begin() + good.size() / 2}, {"error 100210"}},
      {"no end marker", {good.begin(), good.end() - 2}, {"error 100210"}},
      {"scan ended early by its end marker", EndedEarly(good), {"error 100210"}},
      {"8193 wide", wide, {"error 100091", "error 100210"}},
  };
  for (Case& c : cases) {
    folder_.Write("bad.jpg", c.file);
    EXPECT_EQ(LoadCg(payload_, "bad.jpg"), -1) << c.what;
    EXPECT_EQ(TakeRecords(), c.records) << c.what;
  }
}

#ifdef QV_FUZZ_CORPUS
// Inputs the fuzzing or a hand kept because they cost far more than their size, at the real
// picture limits (the fuzz build lowers them, and refuses some of these before the bound that
// must hold them runs): each is refused, with its number.
TEST_F(ImageLoaderTest, KeptSlowJpegInputsAreRefusedWithTheirNumber) {
  const std::string corpus = std::string(QV_FUZZ_CORPUS) + "/fuzz_jpeg_decoder/";
  for (const char* name : {"entropy_data_ends_early.jpg", "progressive_refinement_only.jpg",
                           "progressive_repeated_scans.jpg", "progressive_small_repeated.jpg"}) {
    // The input is copied under a .jpg name in the test folder, so it takes the same path through
    // LoadCg as a picture of the game.
    folder_.Write("slow.jpg", test::ReadBytes(corpus + name));
    EXPECT_EQ(LoadCg(payload_, "slow.jpg"), -1) << name;
    EXPECT_EQ(TakeRecords(), std::vector<std::string>{"error 100210"}) << name;
  }
}
#endif

// --- QCG ---------------------------------------------------------------------------------------

Picture QcgPicture(std::vector<uint8_t>* bytes) {
  Picture picture{7, 5, {}, 1};
  *bytes = test::TestBytes(7 * 5 * 4, 77);
  // Clears the alpha of pixels 0, 3, 6 and so on: index 3 is the first alpha byte, and 12 bytes
  // are three pixels.
  for (size_t i = 3; i < bytes->size(); i += 12) (*bytes)[i] = 0;  // some transparent pixels
  picture.pixels.resize(7 * 5);
  std::memcpy(picture.pixels.data(), bytes->data(), bytes->size());
  return picture;
}

TEST_F(ImageLoaderTest, QcgRawAndZlibWithOneOrFourWorkers) {
  std::vector<uint8_t> bytes;
  Picture expected = QcgPicture(&bytes);
  for (bool zlib : {false, true}) {
    for (int32_t workers : {1, 4}) {
      ASSERT_EQ(StartWorkers(workers), 0);  // the two streams go to workers 0 and 1
      std::string what =
          std::string(zlib ? "zlib" : "raw") + ", workers " + std::to_string(workers);
      // Empties the cache, since the entry of the previous round has the same name and could be
      // found first.
      gFileCache = FileCache();
      // Splitting at byte 57 puts the border inside pixel 14 (57 = 14 * 4 + 1), so the two streams
      // of 57 and 83 bytes must join without a gap in the middle of a pixel. Raw files ignore the
      // split.
      CacheFile("pic.png", kTypeQcg, test::EncodeQcg(7, 5, bytes, zlib, 57));
      ASSERT_EQ(LoadCg(payload_, "pic"), 0) << what;
      ExpectPicture(expected, what);
      StopWorkers();
    }
  }
  EXPECT_TRUE(TakeRecords().empty());
}

TEST_F(ImageLoaderTest, QcgWithAWrongMagicIsShownAndStillDecoded) {
  std::vector<uint8_t> bytes;
  Picture expected = QcgPicture(&bytes);
  std::vector<uint8_t> file = test::EncodeQcg(7, 5, bytes, true, 60);
  file[0] = 'J';
  ASSERT_EQ(DecodeQcg(file.data(), file.size(), payload_, "pic.qcg"), 0);
  // DecodeQcg leaves the replacement of transparent pixels to its caller, so tests that bypass
  // LoadCg do it themselves before comparing.
  FixTransparentPixels(payload_);
  ExpectPicture(expected, "wrong magic");
  EXPECT_EQ(TakeRecords(), std::vector<std::string>{"box File Check Error."});
}

TEST_F(ImageLoaderTest, DamagedQcgIsRefusedBeforeAnythingIsUnpacked) {
  std::vector<uint8_t> bytes;
  QcgPicture(&bytes);
  const std::vector<uint8_t> raw = test::EncodeQcg(7, 5, bytes, false);
  // The 140 picture bytes are split into 40 and 100. The header holds stream 1's unpacked and
  // packed sizes at 32 and 36, stream 2's at 48 and 52; the cases below change these fields.
  const std::vector<uint8_t> zlib = test::EncodeQcg(7, 5, bytes, true, 40);
  struct Case {
    const char* what;
    const std::vector<uint8_t>& base;
    // Unpacked size 141 is one byte more than the picture holds, and 40 + 0xFFFFFFFF would wrap to
    // 39 in 32 bits and seem to fit. Byte 58 is the first after stream 1's two-byte zlib header.
    // The third byte from the end belongs to stream 2's checksum, so that damage shows only once
    // everything is unpacked. Size 39 leaves no room for the 40th byte.
    std::function<void(std::vector<uint8_t>*)> damage;
    std::string record;
  } cases[] = {
      {"shorter than its header", raw, [](auto* f) { f->resize(55); }, "error 104010"},
      {"raw rows cut short", raw, [](auto* f) { f->pop_back(); }, "error 104010"},
      {"width 0", raw, [](auto* f) { PutU32(f, 4, 0); }, "error 100091"},
      {"width 8193", raw, [](auto* f) { PutU32(f, 4, 8193); }, "error 100091"},
      {"height 8193", zlib, [](auto* f) { PutU32(f, 8, 8193); }, "error 100091"},
      {"stream 1 past the file", zlib, [](auto* f) { PutU32(f, 36, 0xFFFFFFF0u); }, "error 104010"},
      {"stream 2 past the file", zlib, [](auto* f) { f->pop_back(); }, "error 104010"},
      {"stream 1 larger than the picture", zlib, [](auto* f) { PutU32(f, 32, 7 * 5 * 4 + 1); },
       "error 104010"},
      {"stream 2 past the picture", zlib, [](auto* f) { PutU32(f, 48, 0xFFFFFFFFu); },
       "error 104010"},
      {"stream 1 damaged", zlib, [](auto* f) { (*f)[58] ^= 0xFF; },
       "box Uncompress Status Error 1."},
      {"stream 2 damaged", zlib, [](auto* f) { (*f)[f->size() - 3] ^= 0xFF; },
       "box Uncompress Status Error 2."},
      {"stream 1 fuller than it says", zlib, [](auto* f) { PutU32(f, 32, 39); },
       "box Uncompress Status Error 1."},
  };
  // Repeated with one worker and with two, so that a failing stream is reported under its right
  // number however the streams are shared out.
  for (int32_t workers : {1, 2}) {
    ASSERT_EQ(StartWorkers(workers), 0);
    for (const Case& c : cases) {
      std::vector<uint8_t> file = c.base;
      c.damage(&file);
      EXPECT_NE(DecodeQcg(file.data(), file.size(), payload_, "bad.qcg"), 0) << c.what;
      EXPECT_EQ(TakeRecords(), std::vector<std::string>{c.record}) << c.what;
    }
    StopWorkers();
  }
}

TEST_F(ImageLoaderTest, QcgStreamsThatFillLessLeaveTheRestTransparent) {
  std::vector<uint8_t> bytes;
  Picture expected = QcgPicture(&bytes);
  // Stream 2 stops 8 bytes short: the last two pixels are not in the file.
  std::vector<uint8_t> file =
      test::EncodeQcg(7, 5, std::vector<uint8_t>(bytes.begin(), bytes.end() - 8), true, 40);
  ASSERT_EQ(DecodeQcg(file.data(), file.size(), payload_, "short.qcg"), 0);
  FixTransparentPixels(payload_);
  // 132 of the 140 bytes are stored, which leaves pixels 33 and 34 without data; they must be
  // transparent.
  expected.pixels[33] = expected.pixels[34] = 0;
  ExpectPicture(expected, "short stream 2");
  // 40 + 100 = 140, so the header now promises a full picture while stream 2 still holds 92 bytes.
  // That is accepted, and the rest stays transparent.
  PutU32(&file, 48, 100);  // the same stream, said to fill the picture to its end
  // Fills the old picture with a non-zero pattern, so that pixels the decoder neither writes nor
  // clears cannot pass as transparent.
  std::memset(payload_->pixels, 0xEE, 7 * 5 * 4);
  ASSERT_EQ(DecodeQcg(file.data(), file.size(), payload_, "short.qcg"), 0);
  FixTransparentPixels(payload_);
  ExpectPicture(expected, "stream 2 gives less than it says");

  PutU32(&file, 16, 5);  // an unknown compression decodes nothing
  std::memset(payload_->pixels, 0xEE, 7 * 5 * 4);
  ASSERT_EQ(DecodeQcg(file.data(), file.size(), payload_, "odd.qcg"), 0);
  FixTransparentPixels(payload_);
  ExpectPicture({7, 5, std::vector<uint32_t>(35, 0), 1}, "compression 5");
}

// --- PSD, PSB and other types ------------------------------------------------------------------

TEST_F(ImageLoaderTest, PsdIsRefusedAndOtherFileTypesAreErrors) {
  // The .png name lets the search find the entry, but its stored type sends it to the PSD reader,
  // which refuses it with its own number.
  CacheFile("layers.png", kTypePsd, {'8', 'B', 'P', 'S'});
  EXPECT_EQ(LoadCg(payload_, "layers"), -1);
  EXPECT_EQ(payload_->pixels, nullptr);
  EXPECT_EQ(TakeRecords(), std::vector<std::string>{"error 100220"});

  CacheFile("voice.png", kTypeWav, {'R', 'I', 'F', 'F'});
  EXPECT_EQ(LoadCg(payload_, "voice"), -1);
  EXPECT_EQ(TakeRecords(), std::vector<std::string>{"error 100030"});
}

TEST_F(ImageLoaderTest, PsbWithoutEmoteIsATransparentPlaceholder) {
  folder_.Write("chara.psb", std::vector<uint8_t>{'P', 'S', 'B', 0});
  ASSERT_EQ(LoadCgOrBlank(payload_, "chara.psb"), 0);
  ExpectPicture({2, 2, {0, 0, 0, 0}, 1}, "placeholder");
  // The placeholder counts as an ordinary picture: no E-mote kind, no player and no file name
  // kept, and the load still succeeds without a report.
  EXPECT_EQ(payload_->kind, 0);
  EXPECT_EQ(EmotePlayerOf(payload_), 0u);
  EXPECT_STREQ(payload_->file_name, "");
  EXPECT_TRUE(TakeRecords().empty());
}

// A library that records what it is asked.
struct FakeEmote {
  // Static because the engine calls these functions through plain pointers, which cannot carry an
  // object. Install must clear the list, or the calls of an earlier test would remain in it.
  static inline std::vector<std::string> calls;
  // The handle that Create hands out; 0 plays a library that makes no player.
  static inline uint32_t next_player = 9;
  static intptr_t Prepare(const void* data, uint32_t size, void (*routine)(uint8_t*, uint32_t)) {
    uint8_t pixels[8] = {};
    // The pixel routine runs before this call is recorded, so "saturate 8" comes ahead of
    // "prepare" in the list.
    if (routine) routine(pixels, sizeof pixels);
    calls.push_back("prepare " + std::to_string(size));
    return 0;
  }
  static intptr_t Create(void*, const void*, uint32_t size, uint32_t* player) {
    calls.push_back("create " + std::to_string(size));
    *player = next_player;
    // Reports success even when the handle is 0, so the engine has to judge by the handle and not
    // by the result.
    return 0;
  }
  static intptr_t Delete(uint32_t player) {
    calls.push_back("delete " + std::to_string(player));
    return 0;
  }
  static intptr_t Notify(uint32_t player) {
    calls.push_back("notify " + std::to_string(player));
    return 0;
  }
  static void SetLevel(int32_t level) { calls.push_back("level " + std::to_string(level)); }
  static void Adjust(uint8_t*, size_t length) {
    calls.push_back("saturate " + std::to_string(length));
  }
  static void Install() {
    calls.clear();
    next_player = 9;
    gEmote.available = true;
    gEmote.driver = &calls;  // players are made only through a driver object
    // The casts switch off type checking: each function must keep the exact signature the engine
    // uses for its entry.
    gEmote.entries[kEmoteDrvPrepareData] = reinterpret_cast<void*>(Prepare);
    gEmote.entries[kEmoteDrvCreatePlayer] = reinterpret_cast<void*>(Create);
    gEmote.entries[kEmoteDrvDeletePlayer] = reinterpret_cast<void*>(Delete);
    gEmote.entries[kEmoteDrvOrdinal205] = reinterpret_cast<void*>(Notify);
    gSaturationRoutine = {SetLevel, Adjust};
  }
};

TEST_F(ImageLoaderTest, PsbMakesAnEmoteLayerWithItsPlayer) {
  FakeEmote::Install();
  folder_.Write("chara.psb", std::vector<uint8_t>(100, 1));
  // Set before the load, because the level must reach the saturation routine before the data is
  // prepared, as the expected call list shows.
  MakeEmoteState(payload_)->saturation = 200;
  // Asked for with a capital letter, while the file on disk and the name kept in the payload are
  // lower case.
  ASSERT_EQ(LoadCgOrBlank(payload_, "Chara.psb"), 0);
  EXPECT_EQ(payload_->kind, 2);
  EXPECT_STREQ(payload_->file_name, "chara.psb");
  EXPECT_EQ(EmotePlayerOf(payload_), 9u);
  EXPECT_EQ(gEmote.slots[0], payload_);
  ExpectPicture({2, 2, {0, 0, 0, 0}, 1}, "E-mote layer");
  EXPECT_EQ(FakeEmote::calls, (std::vector<std::string>{"level 200", "saturate 8", "prepare 100",
                                                        "create 100", "notify 9"}));

  // Loading again replaces the player; a library that makes none fails the load.
  FakeEmote::calls.clear();
  FakeEmote::next_player = 0;
  // A failed player is an error even through LoadCgOrBlank, which does not fall back to the blank
  // picture here. The old player is deleted first, no notify follows, and slot 0 is emptied.
  EXPECT_EQ(LoadCgOrBlank(payload_, "chara.psb"), -1);
  EXPECT_EQ(FakeEmote::calls, (std::vector<std::string>{"delete 9", "level 200", "saturate 8",
                                                        "prepare 100", "create 100"}));
  EXPECT_EQ(gEmote.slots[0], nullptr);
  // Two boxes are expected in this order: one about the player, then one for the whole load that
  // names the file.
  EXPECT_EQ(TakeRecords(),
            (std::vector<std::string>{"box EmotePlayer読み込みに失敗しました.",
                                      "box E-mote 読込に失敗しました. = chara.psb"}));
}

}  // namespace
}  // namespace qv
