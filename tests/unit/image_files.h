// Picture files made in memory for the decoder tests and benchmarks (PNG and JPEG through the
// libraries' own writers, BMP and QCG byte by byte, so nothing binary is kept in the tree), and a
// JPEG decode by libjpeg's plain RGB path to compare the engine's decoder with.
#pragma once

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/codecs/jpeg_support.h"

namespace qv::test {

inline void PutU16(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  (*out)[at] = static_cast<uint8_t>(value);
  (*out)[at + 1] = static_cast<uint8_t>(value >> 8);
}
inline void PutU32(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  PutU16(out, at, value & 0xFFFF);
  PutU16(out, at + 2, value >> 16);
}

// A PNG file: rows of packed samples as the format stores them (stride from width, depth and
// colour type), with an optional palette, tRNS data and gamma.
struct PngLayout {
  uint32_t width = 1;
  uint32_t height = 1;
  int colour_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<uint8_t> samples;  // height rows, each PngRowBytes() long
  std::vector<png_color> palette;
  std::vector<uint8_t> palette_alpha;  // tRNS of a palette file
  bool has_trans_colour = false;       // tRNS of a grey or RGB file
  png_color_16 trans_colour{};
  double gamma = 0;  // gAMA when non-zero

  size_t PngRowBytes() const {
    int channels = colour_type == PNG_COLOR_TYPE_RGB          ? 3
                   : colour_type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                   : colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                              : 1;
    return (size_t{width} * channels * bit_depth + 7) / 8;
  }
};

inline void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The layouts given are valid: libpng's default error handler ends the test program on misuse.
inline std::vector<uint8_t> EncodePng(const PngLayout& layout) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendPngBytes, nullptr);
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, layout.width, layout.height, layout.bit_depth, layout.colour_type,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty())
    png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  if (!layout.palette_alpha.empty())
    png_set_tRNS(png, info, layout.palette_alpha.data(),
                 static_cast<int>(layout.palette_alpha.size()), nullptr);
  if (layout.has_trans_colour) png_set_tRNS(png, info, nullptr, 0, &layout.trans_colour);
  if (layout.gamma > 0) png_set_gAMA(png, info, layout.gamma);
  png_write_info(png, info);
  int passes = png_set_interlace_handling(png);
  size_t stride = layout.PngRowBytes();
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < layout.height; ++y)
      png_write_row(png, layout.samples.data() + y * stride);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG file of 1 (grey), 3 (RGB) or 4 (CMYK) components per pixel; a progressive one has
// libjpeg's usual progression of scans.
inline std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, int components,
                                       const std::vector<uint8_t>& samples, int quality = 90,
                                       bool progressive = false) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < height) {
    JSAMPROW row =
        const_cast<uint8_t*>(samples.data()) + size_t{cinfo.next_scanline} * width * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// A BMP file with the classic 40-byte info header: rows given top to bottom, unpadded, in the
// file's own pixel layout (packed indices for 1, 4 and 8 bits, B G R for 24, B G R A for 32).
struct BmpLayout {
  int32_t width = 1;
  int32_t height = 1;  // stored as given: negative writes a top-down header
  uint16_t bit_count = 24;
  uint32_t compression = 0;
  uint32_t info_size = 40;        // the colour table follows the info header
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint8_t> rows;      // |height| rows of RowBytes() without padding
  size_t RowBytes() const { return (size_t(width < 0 ? 0 : width) * bit_count + 7) / 8; }
};

inline std::vector<uint8_t> EncodeBmp(const BmpLayout& layout) {
  size_t rows = static_cast<size_t>(layout.height < 0 ? -int64_t{layout.height} : layout.height);
  size_t row_bytes = layout.RowBytes();
  size_t padded = (row_bytes + 3) & ~size_t{3};
  size_t table = 14 + layout.info_size;
  size_t offset = table + 4 * layout.palette.size();
  std::vector<uint8_t> out(offset + padded * rows, 0);
  out[0] = 'B';
  out[1] = 'M';
  PutU32(&out, 2, static_cast<uint32_t>(out.size()));
  PutU32(&out, 10, static_cast<uint32_t>(offset));
  PutU32(&out, 14, layout.info_size);
  PutU32(&out, 18, static_cast<uint32_t>(layout.width));
  PutU32(&out, 22, static_cast<uint32_t>(layout.height));
  PutU16(&out, 26, 1);
  PutU16(&out, 28, layout.bit_count);
  PutU32(&out, 30, layout.compression);
  PutU32(&out, 46, static_cast<uint32_t>(layout.palette.size()));
  for (size_t i = 0; i < layout.palette.size(); ++i) PutU32(&out, table + 4 * i, layout.palette[i]);
  // Bottom-up: the last picture row is stored first.
  for (size_t r = 0; r < rows && row_bytes; ++r)
    std::memcpy(out.data() + offset + r * padded, layout.rows.data() + (rows - 1 - r) * row_bytes,
                row_bytes);
  return out;
}

// A QCG file holding the BGRA pixels raw, or as two zlib streams split at byte `split`.
inline std::vector<uint8_t> EncodeQcg(uint32_t width, uint32_t height,
                                      const std::vector<uint8_t>& pixels, bool zlib,
                                      size_t split = 0) {
  std::vector<uint8_t> out(56 + pixels.size() + 2 * compressBound(pixels.size()) + 64, 0);
  std::memcpy(out.data(), "QCG", 4);
  PutU32(&out, 4, width);
  PutU32(&out, 8, height);
  PutU32(&out, 16, zlib ? 1 : 0);
  if (!zlib) {
    if (!pixels.empty()) std::memcpy(out.data() + 56, pixels.data(), pixels.size());
    out.resize(56 + pixels.size());
    return out;
  }
  const uint8_t* parts[2] = {pixels.data(), pixels.data() + split};
  size_t sizes[2] = {split, pixels.size() - split};
  size_t end = 56;
  for (int k = 0; k < 2; ++k) {
    uLongf packed = static_cast<uLongf>(out.size() - end);
    compress2(out.data() + end, &packed, parts[k], sizes[k], 9);
    PutU32(&out, k ? 48 : 32, static_cast<uint32_t>(sizes[k]));
    PutU32(&out, k ? 52 : 36, static_cast<uint32_t>(packed));
    end += packed;
  }
  out.resize(end);
  return out;
}

// libjpeg's own decode to R, G, B (grey through its grey-to-RGB path) into a malloc'd buffer, or
// null for a file libjpeg refuses. Plain data only in this frame: libjpeg's errors jump back here.
inline uint8_t* ReferenceJpegRgb(const uint8_t* data, size_t size, uint32_t* width,
                                 uint32_t* height) {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager error;
  cinfo.err = UseJpegErrorManager(&error);
  uint8_t* volatile rgb = nullptr;
  if (setjmp(error.recovery)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(rgb);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  *width = cinfo.output_width;
  *height = cinfo.output_height;
  size_t stride = size_t{cinfo.output_width} * 3;
  rgb = static_cast<uint8_t*>(std::malloc(stride * cinfo.output_height + 1));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rgb + cinfo.output_scanline * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return rgb;
}

// The same as B, G, R, A words; false when libjpeg refuses the file.
inline bool ReferenceJpegPixels(const std::vector<uint8_t>& file, uint32_t* width, uint32_t* height,
                                std::vector<uint32_t>* pixels) {
  uint8_t* rgb = ReferenceJpegRgb(file.data(), file.size(), width, height);
  if (!rgb) return false;
  pixels->clear();
  for (size_t i = 0; i < size_t{*width} * *height; ++i)
    pixels->push_back(0xFF000000u | rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
  std::free(rgb);
  return true;
}

// A fixed pseudo-random byte sequence, so that test pictures hold every kind of value.
inline std::vector<uint8_t> TestBytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> out(count);
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

}  // namespace qv::test
