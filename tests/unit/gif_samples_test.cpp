// Real GIF files nobody here made: the pictures of giflib's Debian source package (pic/ and
// doc/whatsinagif: an interlaced twin, transparency, animations), which scripts/build_deps.sh
// unpacks. Where giflib's DGifSlurp reads a file cleanly, every frame's place, graphic control
// fields, colour table and indices must equal giflib's, and the picture shown must have the
// first frame's colours as netpbm's giftopnm gives them. Natively only, and only when giflib's
// development files were found.
#if !defined(_WIN32) && defined(QV_HAVE_GIFLIB)

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/engine_state.h"
#include "graphics/gif_decoder.h"
#include "graphics/gif_frames.h"
#include "tests/unit/sample_files.h"

namespace qv {
namespace {

using test::FilesIn;
using test::ReadBytes;

std::vector<std::string> SampleGifs() {
  std::string source = test::SourceFolder("QV_GIFLIB_SOURCE", QV_GIFLIB_SOURCE);
  std::vector<std::string> files = FilesIn(source + "/pic", ".gif");
  std::vector<std::string> more = FilesIn(source + "/doc/whatsinagif", ".gif");
  // The two folders form one list; if it is empty the test is skipped, not failed.
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

// What a frame record should hold, from giflib's per-image extension blocks: the control state
// and loop count carry over to later images, and local colour tables overwrite the shared one.
struct Carried {
  // These are the values expected before any block has set them; a file without a loop block
  // counts as loop 1.
  uint32_t disposal = 0, transparent = 0, delay = 0, index = 0, loop = 1;
  // Entries that no table has set stay 0, and they are compared with the record as well.
  uint8_t colours[kGifColourEntries * 3] = {};

  void Take(const ColorMapObject* map) {
    // An image without a local table passes null, which ends the loop at once and keeps the
    // colours gathered so far.
    for (int i = 0; map && i < map->ColorCount && i < 256; ++i) {
      colours[3 * i] = map->Colors[i].Red;
      colours[3 * i + 1] = map->Colors[i].Green;
      colours[3 * i + 2] = map->Colors[i].Blue;
    }
  }
  void Take(const SavedImage& image) {
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
      const ExtensionBlock& block = image.ExtensionBlocks[i];
      // Bytes 0 to 3 are read below, so a shorter block is ignored and the earlier control state
      // stays.
      if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount >= 4) {
        disposal = (block.Bytes[0] >> 2) & 7;
        transparent = block.Bytes[0] & 1;
        // Low byte first: 0x2C, 0x01 is 0x012C, a delay of 300.
        delay = block.Bytes[1] | block.Bytes[2] << 8;
        index = block.Bytes[3];
      }
      // The bound on i + 1 is tested before the next block is read, so an application block at the
      // end of the list is passed over.
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          i + 1 < image.ExtensionBlockCount &&
          image.ExtensionBlocks[i + 1].Function == CONTINUE_EXT_FUNC_CODE &&
          image.ExtensionBlocks[i + 1].ByteCount == 3) {
        // Byte 0 is skipped unchecked; the loop count is in bytes 1 and 2, low byte first.
        const GifByteType* loop_block = image.ExtensionBlocks[i + 1].Bytes;
        loop = loop_block[1] | loop_block[2] << 8;
      }
    }
    Take(image.ImageDesc.ColorMap);
  }
};

class GifSamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    payload_ = NewImagePayload(&node_);
  }
  void TearDown() override {
    // The payload goes before the engine reset, the reverse of the order in SetUp.
    FreeImagePayload(payload_);
    ResetEngineState();
  }

  void CompareFrames(const std::string& path, const GifFileType& gif) {
    ASSERT_EQ(GifFrameCount(payload_), std::min<size_t>(gif.ImageCount, kMaxGifFrames)) << path;
    Carried carried;
    // The global table has to go in first, since the images' local tables overwrite it entry by
    // entry.
    carried.Take(gif.SColorMap);
    for (int i = 0; i < gif.ImageCount; ++i) {
      const SavedImage& image = gif.SavedImages[i];
      // Taken before the comparison, because the blocks stored with an image already apply to that
      // image.
      carried.Take(image);
      const GifFrame& frame = *GifFrameOf(payload_, i);
      const GifImageDesc& desc = image.ImageDesc;
      std::string what = path + " frame " + std::to_string(i);
      EXPECT_EQ(
          (std::vector<uint32_t>{frame.left, frame.top, frame.width, frame.height, frame.disposal,
                                 frame.transparent, frame.delay, frame.transparent_index,
                                 frame.loop_count}),
          (std::vector<uint32_t>{uint32_t(desc.Left), uint32_t(desc.Top), uint32_t(desc.Width),
                                 uint32_t(desc.Height), carried.disposal, carried.transparent,
                                 carried.delay, carried.index, carried.loop}))
          << what;
      EXPECT_EQ(std::memcmp(frame.colours, carried.colours, sizeof carried.colours), 0) << what;
      size_t count = size_t(desc.Width) * desc.Height;
      // DGifSlurp puts the rows of an interlaced image in display order, so both sides run top to
      // bottom.
      EXPECT_EQ(std::memcmp(frame.Indices(), image.RasterBits, count), 0) << what;
    }
  }

  // The picture against giftopnm's colours of the first image, at its place.
  void CompareFirstPicture(const std::string& path) {
    test::Pnm pnm;
    ASSERT_TRUE(test::RunPnmTool("giftopnm '" + path + "'", &pnm)) << path;
    const GifFrame& first = *GifFrameOf(payload_, 0);
    // The size is that of the first image and not of the screen, so the payload is addressed below
    // with the image's offset.
    ASSERT_EQ(pnm.width, first.width) << path;
    ASSERT_EQ(pnm.height, first.height) << path;
    for (uint32_t y = 0; y < pnm.height; ++y) {
      for (uint32_t x = 0; x < pnm.width; ++x) {
        size_t at = (size_t{y} * pnm.width + x) * pnm.channels;
        // One channel makes the steps 1 / 3 = 0 and grey is used three times; three channels make
        // them 1 and 2.
        uint32_t r = pnm.samples[at], g = pnm.samples[at + pnm.channels / 3],
                 b = pnm.samples[at + 2 * (pnm.channels / 3)];
        uint8_t index = first.Indices()[size_t{y} * first.width + x];
        // Only the colours come from giftopnm; the expected alpha is worked out from the frame
        // record.
        uint32_t alpha = first.transparent && index == first.transparent_index ? 0 : 255;
        uint32_t want = b | g << 8 | r << 16 | alpha << 24;
        uint32_t got;
        std::memcpy(
            &got,
            payload_->pixels + ((first.top + y) * size_t(payload_->width) + first.left + x) * 4, 4);
        if (got != want) {
          ADD_FAILURE() << path << ": pixel " << x << "," << y << " is " << std::hex << got
                        << ", giftopnm's " << want;
          // The first wrong pixel ends the comparison, so a file adds one such failure and not one
          // per pixel.
          return;
        }
      }
    }
  }

  ObjectNode node_{};
  ImagePayload* payload_ = nullptr;
};

TEST_F(GifSamplesTest, FramesEqualGiflibsAndTheFirstPictureGiftopnms) {
  std::vector<std::string> files = SampleGifs();
  if (files.empty()) GTEST_SKIP() << "giflib's source package is not unpacked (build_deps.sh)";
  bool netpbm = test::HasTool("giftopnm");
  size_t compared = 0;
  for (const std::string& path : files) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    int decoded = DecodeGif(bytes.data(), bytes.size(), payload_, "sample.gif");
    // Cleared so that a refused sample does not carry its stop over to the next one.
    StopFlag = 0;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    // The order matters: a null handle is never read from, and ImageCount is looked at only after
    // the slurp has succeeded.
    bool clean = gif && DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (clean) {
      EXPECT_EQ(decoded, 0) << path;
      if (decoded == 0) {
        CompareFrames(path, *gif);
        if (netpbm) CompareFirstPicture(path);
        ++compared;
      }
    }
    // A file that opened but did not read cleanly is closed too. Closing frees the saved images,
    // so it follows the comparisons.
    if (gif) DGifCloseFile(gif, &error);
  }
  std::printf("%zu giflib sample files compared\n", compared);
  // Keeps the test from passing when hardly any sample was compared.
  EXPECT_GT(compared, 20u);
}

}  // namespace
}  // namespace qv

#endif
