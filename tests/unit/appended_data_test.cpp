/*
 * Checks how data appended behind an executable is recognised, located and validated as a preview
 * bitmap. Classification yields the sizes from which the preview's start is computed, and the
 * bitmap parser then judges the bytes themselves. Each step is probed one byte short of what it
 * needs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/appended_data.h"

namespace qv {
namespace {

TEST(AppendedData, ClassifiesTheResourceAndTheMarker) {
  const uint8_t marker[16] = {'Q', 'V', 'E', 'R', 32, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t other[16] = {'M', 'Z'};
  AppendedDataInfo info;
  EXPECT_EQ(ClassifyAppendedData(0, 5000, nullptr, &info), -1);
  EXPECT_EQ(ClassifyAppendedData(4, 5000, marker, &info), 0);
  EXPECT_EQ(ClassifyAppendedData(3000, 3000, marker, &info), 0);  // nothing behind the exe
  EXPECT_EQ(ClassifyAppendedData(3000, 0, marker, &info), 0);
  EXPECT_EQ(ClassifyAppendedData(3000, 5000, other, &info), 0);
  EXPECT_EQ(ClassifyAppendedData(3000, 5000, nullptr, &info), 0);
  // Bytes 4 to 7 of the marker hold 32 and bytes 8 to 11 hold 16, both little-endian, giving
  // pack_offset and preview_size.
  ASSERT_EQ(ClassifyAppendedData(3000, 5000, marker, &info), 1);
  EXPECT_EQ(info.exe_size, 3000u);
  EXPECT_EQ(info.pack_offset, 32u);
  EXPECT_EQ(info.preview_size, 16u);
}

std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bits, size_t pixel_bytes) {
  std::vector<uint8_t> image(54 + pixel_bytes, 0);
  image[0] = 'B';
  image[1] = 'M';
  image[10] = 54;
  image[14] = 40;
  std::memcpy(&image[18], &width, 4);
  std::memcpy(&image[22], &height, 4);
  image[26] = 1;
  std::memcpy(&image[28], &bits, 2);
  return image;
}

TEST(AppendedData, APreviewIsCutOutOnlyWhenTheFileHoldsIt) {
  // The preview starts behind the block header; its size comes from the file.
  const AppendedDataInfo info{3000, 32, 16};
  uint64_t start = 0;
  EXPECT_TRUE(AppendedPreviewStart(info, 3032, &start));
  EXPECT_EQ(start, 3016u);
  EXPECT_FALSE(AppendedPreviewStart(info, 3031, &start));  // one byte short
  EXPECT_FALSE(AppendedPreviewStart(info, 3010, &start));  // shorter than the header
  // The sum needs 64 bits: in 32 bits it would wrap to 14 and seem to fit.
  EXPECT_FALSE(AppendedPreviewStart({0xFFFFFFFFu, 0, 0xFFFFFFFFu}, 0x1FFFFFFFFull, &start));
}

TEST(AppendedData, PreviewBitmapMustHoldItsRows) {
  PreviewBitmap bitmap;
  // Five 24-bit pixels take 15 bytes, padded to 16, so two rows need 32.
  EXPECT_TRUE(ParsePreviewBitmap(Bmp(5, 2, 24, 16 * 2), &bitmap));  // rows padded to 16 bytes
  EXPECT_EQ(bitmap.width, 5);
  EXPECT_EQ(bitmap.pixel_offset, 54u);
  EXPECT_FALSE(ParsePreviewBitmap(Bmp(5, 2, 24, 16 * 2 - 1), &bitmap));  // one byte short
  EXPECT_FALSE(ParsePreviewBitmap(Bmp(4, 4, 32, 64), &bitmap));           // not 24-bit
  EXPECT_FALSE(ParsePreviewBitmap(Bmp(-4, 4, 24, 64), &bitmap));
  // In 32-bit arithmetic this size would wrap to 0 and any buffer would seem large enough.
  EXPECT_FALSE(ParsePreviewBitmap(Bmp(0x40000000, 0x40000000, 24, 64), &bitmap));
  EXPECT_FALSE(ParsePreviewBitmap(std::vector<uint8_t>(20, 'B'), &bitmap));
}

}  // namespace
}  // namespace qv
