// Saving pictures: the BMP bytes exactly, PNG and JPEG read back by their libraries (and JPEG
// against the library's own command-line encoder), and a save that fails keeping what was there.
#include "graphics/codecs/image_encoders.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "graphics/image_payload.h"
#include "tests/unit/headless_log_capture.h"
#include "tests/unit/test_folder.h"

namespace qv {
namespace {

// A w x h picture whose pixel (x, y) is B = 40x + 1, G = 30y + 2, R = x + y + 3, A = 10x + y.
struct Picture {
  ImagePayload image{};
  std::vector<uint8_t> buffer;
  Picture(int32_t width, int32_t height, uint8_t has_alpha) {
    buffer.assign(static_cast<size_t>(width) * 4 * (height + 1) + 4, 0);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = &buffer[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = static_cast<uint8_t>(40 * x + 1);
        p[1] = static_cast<uint8_t>(30 * y + 2);
        p[2] = static_cast<uint8_t>(x + y + 3);
        p[3] = static_cast<uint8_t>(10 * x + y);
      }
    image.pixels = buffer.data();
    image.width = width;
    image.height = height;
    image.has_alpha = has_alpha;
  }
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeFile(path, &bytes), 0) << path;
  return bytes;
}

TEST(ImageEncoders, BmpIsBottomUpBgrWithPaddedRows) {
  TestFolder folder;
  Picture picture(3, 2, 1);
  ASSERT_EQ(WriteBmpFile(&picture.image, "p.bmp"), 0);
  const std::vector<uint8_t> expected = {
      'B', 'M', 78, 0,  0,  0, 0,  0,  0, 0, 54, 0, 0, 0,  // file header
      40,  0,   0,  0,  3,  0, 0,  0,  2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
      0,   0,   0,  0,  0,  0, 0,  0,  0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  // info header
      1,   32,  4,  41, 32, 5, 81, 32, 6, 0, 0,  0,  // row 1 first, padded to 12 bytes
      1,   2,   3,  41, 2,  4, 81, 2,  5, 0, 0,  0};
  EXPECT_EQ(ReadBytes("p.bmp"), expected);
}

// The file as 8-bit RGBA rows, read by libpng's simplified reader.
std::vector<uint8_t> ReadPng(const std::string& path, uint32_t* width, uint32_t* height) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_file(&png, path.c_str())) << png.message;
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
  EXPECT_TRUE(png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) << png.message;
  *width = png.width;
  *height = png.height;
  return rgba;
}

TEST(ImageEncoders, PngKeepsEveryByteAndMakesAnOpaquePictureOpaque) {
  TestFolder folder;
  for (uint8_t has_alpha : {1, 0}) {
    for (int32_t level : {0, 5, 9}) {
      SCOPED_TRACE(testing::Message() << "has_alpha " << int{has_alpha} << " level " << level);
      Picture picture(5, 3, has_alpha);
      ASSERT_EQ(WritePngFile(&picture.image, "p.png", level), 0);
      uint32_t width = 0, height = 0;
      const std::vector<uint8_t> rgba = ReadPng("p.png", &width, &height);
      ASSERT_EQ(width, 5u);
      ASSERT_EQ(height, 3u);
      for (size_t i = 0; i < 15; ++i) {
        const uint8_t* p = &picture.buffer[4 * i];
        const uint8_t alpha = has_alpha ? static_cast<uint8_t>(10 * (i % 5) + i / 5) : 255;
        EXPECT_EQ(p[3], alpha);  // the object's own alpha too
        EXPECT_EQ(rgba[4 * i], p[2]);
        EXPECT_EQ(rgba[4 * i + 1], p[1]);
        EXPECT_EQ(rgba[4 * i + 2], p[0]);
        EXPECT_EQ(rgba[4 * i + 3], alpha);
      }
    }
  }
}

#ifndef _WIN32
// The picture as the library's own encoder writes it at the same quality (tables kept within
// baseline, as ours are), both decoded to PPM.
TEST(ImageEncoders, JpegDecodesAsTheLibraryEncoderWritesIt) {
  TestFolder folder;
  Picture picture(37, 21, 1);
  std::string ppm = "P6\n37 21\n255\n";
  for (size_t i = 0; i < 37 * 21; ++i) {
    ppm += static_cast<char>(picture.buffer[4 * i + 2]);
    ppm += static_cast<char>(picture.buffer[4 * i + 1]);
    ppm += static_cast<char>(picture.buffer[4 * i]);
  }
  folder.Write("p.ppm", ppm);
  for (int quality : {90, 10, 100}) {
    SCOPED_TRACE(quality);
    ASSERT_EQ(WriteJpegFile(&picture.image, "ours.jpg", quality), 0);
    const std::string q = std::to_string(quality);
    ASSERT_EQ(std::system(("cjpeg -baseline -quality " + q +
                           " p.ppm > theirs.jpg && djpeg -pnm ours.jpg "
                           "> ours.ppm && djpeg -pnm theirs.jpg > theirs.ppm")
                              .c_str()),
              0);
    EXPECT_EQ(ReadBytes("ours.ppm"), ReadBytes("theirs.ppm"));
  }
}
#endif

TEST(ImageEncoders, AFailedSaveKeepsWhatWasThere) {
  TestFolder folder;
  HeadlessLogCapture log;
  Picture picture(4, 4, 1);
  // A folder that does not exist: the box, and nothing written.
  EXPECT_EQ(WriteBmpFile(&picture.image, "missing/p.bmp"), kEncodeCannotCreate);
  EXPECT_EQ(WritePngFile(&picture.image, "missing/p.png", 5), kEncodeCannotCreate);
  EXPECT_EQ(WriteJpegFile(&picture.image, "missing/p.jpg", 90), kEncodeCannotCreate);
  EXPECT_NE(log.Read().find("msgbox\tcaption=\ttext=File Create Error."), std::string::npos);

  // A target that cannot be replaced (a folder with a file in it): the write fails after the
  // temporary was made, the target stays and no temporary is left behind.
  folder.Folder("taken.png");
  folder.Write("taken.png/inside", std::string("keep"));
  EXPECT_EQ(WritePngFile(&picture.image, "taken.png", 5), kPngEncodeFailed);
  EXPECT_EQ(WriteJpegFile(&picture.image, "taken.png", 90), kJpegEncodeFailed);
  EXPECT_EQ(WriteBmpFile(&picture.image, "taken.png"), kEncodeCannotCreate);
  EXPECT_EQ(ReadBytes("taken.png/inside"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(FileExists(std::string("taken.png") + kTemporarySuffix));

  // A picture without pixels is never saved.
  ImagePayload empty{};
  empty.width = 1;
  empty.height = 1;
  EXPECT_NE(WriteBmpFile(&empty, "empty.bmp"), 0);
  EXPECT_NE(WritePngFile(&empty, "empty.png", 5), 0);
  EXPECT_NE(WriteJpegFile(&empty, "empty.jpg", 90), 0);
  EXPECT_FALSE(FileExists("empty.bmp") || FileExists("empty.png") || FileExists("empty.jpg"));
}

}  // namespace
}  // namespace qv
