/*
 * Decides from sizes and header bytes whether data follows the executable, and checks that its
 * preview bitmap fits. ClassifyAppendedData fills the info that AppendedPreviewStart needs; the
 * caller does the file reading and passes in the bytes.
 */
#include "foundation/appended_data.h"

#include <cstring>

#include "foundation/byte_reader.h"

namespace qv {

AppendedDataInfo gAppendedData;

void ResetAppendedData() { gAppendedData = AppendedDataInfo(); }

int ClassifyAppendedData(uint32_t resource_value, uint64_t file_size, const uint8_t* header,
                         AppendedDataInfo* info) {
  *info = AppendedDataInfo();
  if (resource_value == 0) return -1;
  info->exe_size = resource_value;
  // A file exactly as long as the resource value has nothing after it; exe_size stays filled
  // although the answer is 0.
  if (resource_value == kNoAppendedData || file_size == 0 || file_size == resource_value) return 0;
  if (!header || std::memcmp(header, kAppendedMarker, sizeof kAppendedMarker) != 0) return 0;
  info->pack_offset = LoadU32(header + 4);
  info->preview_size = LoadU32(header + 8);
  return 1;
}

bool AppendedPreviewStart(const AppendedDataInfo& info, uint64_t file_size, uint64_t* start) {
  *start = uint64_t{info.exe_size} + kAppendedHeaderBytes;
  // The first test keeps the unsigned subtraction from wrapping: exe_size 1000 gives start 1016,
  // so a 1010-byte file stops there.
  return file_size >= *start && file_size - *start >= info.preview_size;
}

bool ParsePreviewBitmap(const std::vector<uint8_t>& image, PreviewBitmap* out) {
  if (image.size() < 54 || image[0] != 'B' || image[1] != 'M') return false;
  const uint8_t* info = image.data() + 14;
  int32_t width = static_cast<int32_t>(LoadU32(info + 4));
  int32_t height = static_cast<int32_t>(LoadU32(info + 8));
  uint16_t bits = static_cast<uint16_t>(info[14] | (info[15] << 8));
  uint32_t compression = LoadU32(info + 16);
  if (LoadU32(info) < 40 || bits != 24 || compression != 0) return false;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
  size_t offset = LoadU32(image.data() + 10);
  if (offset < 54) offset = 54;
  // Rounds a row up to 4 bytes: width 5 needs 15 and takes 16.
  size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  if (offset > image.size() || (image.size() - offset) / stride < static_cast<size_t>(height))
    return false;
  out->width = width;
  out->height = height;
  out->pixel_offset = offset;
  return true;
}

}  // namespace qv
