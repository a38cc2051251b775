/*
 * Saves a payload's picture as a JPEG, PNG or BMP file. Each writer turns down an image without a
 * picture, puts what its encoder needs into a job on its own stack and hands both to
 * WriteThroughTemporary, which supplies the open file and turns the encoder's true or false into
 * the error code of that format. The payload's rows run top to bottom without padding, four bytes
 * a pixel in the order B, G, R, A, and each format rearranges them its own way.
 */
#include "graphics/codecs/image_encoders.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "graphics/codecs/jpeg_support.h"
#include "graphics/image_payload.h"

namespace qv {

namespace {

// The 14-byte file header and the 40-byte info header.
constexpr size_t kBmpHeaderBytes = 54;

// Row and the size calculations below rely on this check: they use the pixel pointer and cast the
// dimensions to unsigned types without looking again.
bool HasPicture(const ImagePayload* image) {
  return image && image->pixels && image->width > 0 && image->height > 0;
}

const uint8_t* Row(const ImagePayload* image, int32_t y) {
  return image->pixels + static_cast<size_t>(y) * image->width * 4;
}

// Runs the encoder over a temporary file and maps the outcome: a temporary that cannot be made is
// the file that cannot be created; anything failing after that is the encoder's own failure.
int WriteThroughTemporary(const std::string& path, int encoder_failure,
                          bool (*encode)(FILE* file, void* context), void* context) {
  const int result = WriteFileAtomically(path, [&](FILE* file) { return encode(file, context); });
  if (result == kFileCannotOpen) {
    ErrorBox(nullptr, "File Create Error.");
    return kEncodeCannotCreate;
  }
  return result == 0 ? 0 : encoder_failure;
}

struct JpegJob {
  const ImagePayload* image;
  int32_t quality;
  uint8_t* row;  // width x 3, freed by the caller
};

// libjpeg jumps back here on an error: nothing in this frame has a destructor.
bool EncodeJpeg(FILE* file, void* context) {
  JpegJob* job = static_cast<JpegJob*>(context);
  jpeg_compress_struct cinfo;
  JpegErrorManager errors;
  // Has to be set before jpeg_create_compress, which may already report an error through it.
  cinfo.err = UseJpegErrorManager(&errors);
  if (setjmp(errors.recovery) != 0) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = static_cast<JDIMENSION>(job->image->width);
  cinfo.image_height = static_cast<JDIMENSION>(job->image->height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also reset the quantisation
  // tables, so the quality comes after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, job->quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  for (int32_t y = 0; y < job->image->height; ++y) {
    const uint8_t* in = Row(job->image, y);
    for (int32_t x = 0; x < job->image->width; ++x) {
      // B, G, R, A becomes R, G, B: the bytes 10 20 30 255 are stored as 30 20 10, and alpha is
      // dropped.
      job->row[3 * x] = in[4 * x + 2];
      job->row[3 * x + 1] = in[4 * x + 1];
      job->row[3 * x + 2] = in[4 * x];
    }
    JSAMPROW rows[1] = {job->row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // Writes out what libjpeg still buffers, so it must come before the destroy call.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

struct PngJob {
  const ImagePayload* image;
  int32_t level;
};

// libpng jumps back here on an error: nothing in this frame has a destructor.
bool EncodePng(FILE* file, void* context) {
  const PngJob* job = static_cast<const PngJob*>(context);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_filter(png, 0, PNG_ALL_FILTERS);
  png_set_compression_level(png, job->level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job->image->width),
               static_cast<png_uint_32>(job->image->height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_gAMA(png, info, 1.0 / 2.2);
  png_write_info(png, info);
  // Makes libpng swap B and R while writing; it does so in its own copy of the row, so the
  // payload's pixels stay as they are.
  png_set_bgr(png);
  for (int32_t y = 0; y < job->image->height; ++y)
    png_write_row(png, const_cast<png_bytep>(Row(job->image, y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct BmpJob {
  const std::vector<uint8_t>* bytes;
};

bool EncodeBmp(FILE* file, void* context) {
  const std::vector<uint8_t>& bytes = *static_cast<BmpJob*>(context)->bytes;
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Stores the low byte first by shifting, so neither the host's byte order nor the alignment of the
// address matters; the header has 32-bit fields at offsets such as 2 and 10.
void PutU16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void PutU32(uint8_t* at, uint32_t value) {
  PutU16(at, value & 0xFFFF);
  PutU16(at + 2, value >> 16);
}

}  // namespace

int WriteJpegFile(ImagePayload* image, const std::string& path, int32_t quality) {
  if (!HasPicture(image)) return kJpegEncodeFailed;  // nothing to save is not saved
  // Allocated here and not in EncodeJpeg, where a jump out of libjpeg would skip the vector's
  // destructor.
  std::vector<uint8_t> row(static_cast<size_t>(image->width) * 3);
  JpegJob job{image, quality, row.data()};
  return WriteThroughTemporary(path, kJpegEncodeFailed, EncodeJpeg, &job);
}

int WritePngFile(ImagePayload* image, const std::string& path, int32_t level) {
  if (!HasPicture(image)) return kPngEncodeFailed;
  if (!image->has_alpha) {
    // The object keeps the change: an opaque picture's alpha bytes are 255 from now on.
    const size_t pixels = static_cast<size_t>(image->width) * image->height;
    for (size_t i = 0; i < pixels; ++i) image->pixels[4 * i + 3] = 255;
  }
  PngJob job{image, level};
  const int result = WriteThroughTemporary(path, kPngEncodeFailed, EncodePng, &job);
  // A stop request turns even a completed write into a failure; a code that is already an error
  // passes through unchanged.
  return result == 0 && StopRequested() ? kPngEncodeFailed : result;
}

int WriteBmpFile(const ImagePayload* image, const std::string& path) {
  // BMP has a single failure code: no picture, no temporary file and a failed write all give it.
  if (!HasPicture(image)) return kEncodeCannotCreate;
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16, width 4 needs
  // 12 and stays at 12.
  const size_t row_length = (static_cast<size_t>(image->width) * 3 + 3) & ~size_t{3};
  const size_t data_bytes = row_length * image->height;
  // The zero fill supplies the row padding and the header fields not set below, among them
  // compression, where 0 means uncompressed.
  std::vector<uint8_t> bytes(kBmpHeaderBytes + data_bytes, 0);
  uint8_t* header = bytes.data();
  header[0] = 'B';
  header[1] = 'M';
  PutU32(header + 2, static_cast<uint32_t>(kBmpHeaderBytes + data_bytes));
  PutU32(header + 10, kBmpHeaderBytes);
  PutU32(header + 14, 40);
  PutU32(header + 18, static_cast<uint32_t>(image->width));
  PutU32(header + 22, static_cast<uint32_t>(image->height));
  PutU16(header + 26, 1);
  PutU16(header + 28, 24);
  for (int32_t i = 0; i < image->height; ++i) {
    // A positive height in the header means the bottom row is stored first: with height 3, i = 0
    // reads row 2 and i = 2 reads row 0.
    const uint8_t* in = Row(image, image->height - 1 - i);
    uint8_t* out = header + kBmpHeaderBytes + row_length * i;
    // BMP also stores B, G, R, so the first three bytes of a pixel are copied unswapped.
    for (int32_t x = 0; x < image->width; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
  }
  BmpJob job{&bytes};
  return WriteThroughTemporary(path, kEncodeCannotCreate, EncodeBmp, &job);
}

}  // namespace qv
