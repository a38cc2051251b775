// BMP pictures: uncompressed Windows bitmaps of 1, 4, 8, 24 or 32 bits per pixel, rows stored
// bottom-up and padded to a multiple of 4 bytes (32-bit rows are whole pixels already). The
// colour table follows the info header; paletted pixels take their entry's colour with alpha 255.
// 32-bit pixels keep the file's fourth byte as alpha. Other bit counts are accepted without
// decoding and give a transparent picture.
//
// The headers are checked before anything is allocated: the pixel rows must lie inside the file,
// so no row read can pass its end, and a colour index beyond the table reads opaque black.
#include <cstring>

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/kernels/row_ops.h"

namespace qv {

namespace {

constexpr size_t kBmpHeadersBytes = 54;  // the 14-byte file header and the 40-byte info header
constexpr uint32_t kMaxPaletteEntries = 256;

struct BmpHeader {
  uint32_t pixel_offset;
  uint32_t info_size;
  int32_t width;
  int32_t height;
  uint16_t bit_count;
  uint32_t compression;
  uint32_t colours_used;
};

// Bytes of one stored row, or 0 for a bit count that is not decoded.
size_t BmpRowBytes(uint16_t bit_count, size_t width) {
  switch (bit_count) {
    case 1:
      return ((width + 31) >> 5) * 4;
    case 4:
      return ((width + 7) >> 3) * 4;
    case 8:
      return (width + 3) & ~size_t{3};
    case 24:
      return (width * 3 + 3) & ~size_t{3};
    case 32:
      return width * 4;
    default:
      return 0;
  }
}

// The colour table as BGRA pixels. Entries the file does not hold stay opaque black, so any
// index a row holds reads a defined colour.
void ReadPalette(const uint8_t* data, size_t size, const BmpHeader& header, uint32_t* palette) {
  for (uint32_t i = 0; i < kMaxPaletteEntries; ++i) palette[i] = 0xFF000000u;
  uint32_t count = header.colours_used ? header.colours_used : 1u << header.bit_count;
  if (count > kMaxPaletteEntries) count = kMaxPaletteEntries;
  // The table follows the info header, whatever its version; 40 bytes is the classic one.
  size_t start =
      header.info_size >= 40 ? 14 + static_cast<size_t>(header.info_size) : kBmpHeadersBytes;
  if (start >= size) return;
  size_t held = (size - start) / 4;
  if (count > held) count = static_cast<uint32_t>(held);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + start + 4 * size_t{i};
    palette[i] = entry[0] | (entry[1] << 8) | (entry[2] << 16) | 0xFF000000u;
  }
}

void DecodeRow(const uint8_t* row, uint8_t* out, size_t width, uint16_t bit_count,
               const uint32_t* palette) {
  switch (bit_count) {
    case 1:
      for (size_t x = 0; x < width; ++x) {
        uint32_t colour = palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
        std::memcpy(out + 4 * x, &colour, 4);
      }
      break;
    case 4:
      // An odd width takes its last pixel from the high nibble.
      for (size_t x = 0; x < width; ++x) {
        uint8_t byte = row[x >> 1];
        uint32_t colour = palette[(x & 1) ? byte & 15 : byte >> 4];
        std::memcpy(out + 4 * x, &colour, 4);
      }
      break;
    case 8:
      for (size_t x = 0; x < width; ++x) std::memcpy(out + 4 * x, &palette[row[x]], 4);
      break;
    case 24:
      for (size_t x = 0; x < width; ++x) {
        out[4 * x] = row[3 * x];
        out[4 * x + 1] = row[3 * x + 1];
        out[4 * x + 2] = row[3 * x + 2];
        out[4 * x + 3] = 255;
      }
      break;
    case 32:
      std::memcpy(out, row, width * 4);
      break;
  }
}

int BmpError(uint32_t number, const char* file_name) {
  ReportScriptErrorF(number, true, {file_name});
  return -1;
}

}  // namespace

int DecodeBmp(const uint8_t* data, size_t size, ImagePayload* payload, const char* file_name) {
  if (size < 2 || data[0] != 'B' || data[1] != 'M') return BmpError(kErrBmpNotBitmap, file_name);
  // A file too short for its headers is not a bitmap this reader can use.
  if (size < kBmpHeadersBytes) return BmpError(kErrBmpNotBitmap, file_name);
  ByteReader reader(data, size, 10);
  BmpHeader header;
  header.pixel_offset = reader.U32();
  header.info_size = reader.U32();
  header.width = static_cast<int32_t>(reader.U32());
  header.height = static_cast<int32_t>(reader.U32());
  reader.Skip(2);
  header.bit_count = reader.U16();
  header.compression = reader.U32();
  reader.Skip(12);
  header.colours_used = reader.U32();

  if (header.pixel_offset < 11) return BmpError(kErrBmpPixelOffset, file_name);
  if (header.width > kMaxImageWidth || header.height > kMaxImageHeight)
    return BmpError(kErrPictureSize, file_name);
  if (header.height < 0) return BmpError(kErrBmpTopDown, file_name);
  // No rows or no columns: there is no picture to show, and a negative width has no row length.
  if (header.width <= 0 || header.height == 0) return BmpError(kErrPictureSize, file_name);
  if ((header.bit_count == 4 || header.bit_count == 8) && header.compression != 0)
    return BmpError(kErrBmpCompressed, file_name);

  size_t width = static_cast<size_t>(header.width);
  size_t height = static_cast<size_t>(header.height);
  size_t row_bytes = BmpRowBytes(header.bit_count, width);
  // Every stored row must be in the file: a pixel offset or a size beyond its end is damage.
  if (row_bytes && (header.pixel_offset > size || row_bytes * height > size - header.pixel_offset))
    return BmpError(kErrBmpPixelOffset, file_name);

  if (SizeCgPicture(payload, header.width, header.height, file_name) != 0) return -1;
  if (header.bit_count == 32) payload->has_alpha = 1;
  if (!row_bytes) {
    // Not decoded: transparent rather than whatever the buffer held before.
    RowZero(payload->pixels, width * height * 4);
    return 0;
  }
  uint32_t palette[kMaxPaletteEntries];
  if (header.bit_count <= 8) ReadPalette(data, size, header, palette);
  const uint8_t* row = data + header.pixel_offset;
  for (size_t r = 0; r < height; ++r, row += row_bytes) {
    uint8_t* out = payload->pixels + (height - 1 - r) * width * 4;
    DecodeRow(row, out, width, header.bit_count, palette);
  }
  return 0;
}

int LoadBmp(FileLocator* locator, ImagePayload* payload, const std::string& file_name) {
  return DecodeLocatedFile(locator, payload, file_name, DecodeBmp);
}

}  // namespace qv
