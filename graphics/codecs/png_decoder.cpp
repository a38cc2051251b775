// PNG pictures through libpng, read from the file image in memory. libpng's transforms turn every
// colour type and depth into 8-bit B, G, R, A: palettes, low-depth grey and tRNS transparency are
// expanded, 16-bit samples cut to 8, grey copied to the three colours, a filler alpha of 255 added
// where the file has no alpha, and a file's own gamma corrected for a 2.2 display. Rows are read
// straight into the picture, pass by pass for interlaced files. Only colour types with an alpha
// channel set has-alpha; tRNS transparency decodes into the alpha bytes all the same.
//
// libpng reports a fatal error by calling our error handler, which leaves through longjmp to the
// recovery point in RunPngDecode. The frames in between are libpng's and our read callback, none
// holding anything with a destructor; RunPngDecode keeps its state in a plain record and destroys
// libpng's structures on both ways out. The read callback refuses to go past the file image.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "graphics/codecs/image_loader.h"

namespace qv {

namespace {

constexpr double kScreenGamma = 2.2;

enum PngOutcome : int { kPngDone, kPngNoReader, kPngTooLarge, kPngNoBuffer, kPngDamaged };

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

struct PngDecode {
  PngSource source;
  ImagePayload* payload;
  const char* file_name;
  png_structp png;
  png_infop info;
};

void PngReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // A file that ends early is damaged; libpng must not read what lies beyond it.
  if (length > source->size - source->offset) png_error(png, "read past the end of the file");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

// libpng's allocations, through the engine's allocator so that a test can make any of them fail
// (libpng then ends the decode through its error handler). A chunk's data must lie in the file,
// so a block much larger than the file is asked for by a length field that lies: libpng only
// warns about such a chunk, then allocates and clears all of it (a 57-byte file can ask for a
// gigabyte). It is refused, and the chunk with it. The row buffers of the widest picture stay far
// below the margin.
constexpr size_t kPngAllocationMargin = size_t{1} << 20;

png_voidp PngAllocate(png_structp png, png_alloc_size_t size) {
  const auto* source = static_cast<const PngSource*>(png_get_mem_ptr(png));
  if (size > source->size + kPngAllocationMargin) return nullptr;
  return AllocUncleared(size);
}

void PngFree(png_structp, png_voidp block) { FreeMemory(block); }

// libpng's own handlers print to stderr; a damaged picture is reported once, by number.
void PngFatalError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void SetPngTransforms(png_structp png, png_infop info, int colour_type, int bit_depth) {
  if (colour_type == PNG_COLOR_TYPE_PALETTE ||
      (colour_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) ||
      png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_expand(png);
  if (bit_depth == 16) png_set_strip_16(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (colour_type != PNG_COLOR_TYPE_GRAY_ALPHA && colour_type != PNG_COLOR_TYPE_RGB_ALPHA)
    png_set_filler(png, 255, PNG_FILLER_AFTER);
  double file_gamma = 0;
  if (png_get_gAMA(png, info, &file_gamma)) png_set_gamma(png, kScreenGamma, file_gamma);
}

// The recovery point for libpng's fatal errors (see the top of the file): only plain data here.
int RunPngDecode(PngDecode* d) {
  d->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, d, PngFatalError, PngWarning, &d->source,
                                    PngAllocate, PngFree);
  if (!d->png) return kPngNoReader;
  d->info = png_create_info_struct(d->png);
  if (!d->info) {
    png_destroy_read_struct(&d->png, nullptr, nullptr);
    return kPngNoReader;
  }
  if (setjmp(png_jmpbuf(d->png))) {
    png_destroy_read_struct(&d->png, &d->info, nullptr);
    return kPngDamaged;
  }
  png_set_read_fn(d->png, &d->source, PngReadFromMemory);
  png_read_info(d->png, d->info);
  png_uint_32 width = 0, height = 0;
  int bit_depth = 0, colour_type = 0;
  png_get_IHDR(d->png, d->info, &width, &height, &bit_depth, &colour_type, nullptr, nullptr,
               nullptr);
  if (width > static_cast<png_uint_32>(kMaxImageWidth) ||
      height > static_cast<png_uint_32>(kMaxImageHeight)) {
    png_destroy_read_struct(&d->png, &d->info, nullptr);
    return kPngTooLarge;
  }
  SetPngTransforms(d->png, d->info, colour_type, bit_depth);
  // Interlace handling must be on before the row layout is computed.
  int passes = png_set_interlace_handling(d->png);
  png_read_update_info(d->png, d->info);
  size_t stride = static_cast<size_t>(width) * 4;
  if (png_get_rowbytes(d->png, d->info) != stride) png_error(d->png, "unexpected row layout");

  d->payload->has_alpha =
      colour_type == PNG_COLOR_TYPE_GRAY_ALPHA || colour_type == PNG_COLOR_TYPE_RGB_ALPHA;
  if (SizeCgPicture(d->payload, static_cast<int32_t>(width), static_cast<int32_t>(height),
                    d->file_name) != 0) {
    png_destroy_read_struct(&d->png, &d->info, nullptr);
    return kPngNoBuffer;
  }
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(d->png, d->payload->pixels + y * stride, nullptr);
  }
  png_destroy_read_struct(&d->png, &d->info, nullptr);
  return kPngDone;
}

}  // namespace

int DecodePng(const uint8_t* data, size_t size, ImagePayload* payload, const char* file_name) {
  PngDecode decode{{data, size, 0}, payload, file_name, nullptr, nullptr};
  switch (RunPngDecode(&decode)) {
    case kPngDone:
      return StopRequested() ? -1 : 0;
    case kPngNoReader:
      ReportError(kErrPngReaderSetup, true);
      return -1;
    case kPngTooLarge:
      ReportScriptErrorF(kErrPictureSize, true, {file_name});
      return -1;
    case kPngNoBuffer:
      return -1;
    default:
      ReportScriptErrorF(kErrPngReaderSetup, true, {file_name});
      return -1;
  }
}

int LoadPng(FileLocator* locator, ImagePayload* payload, const std::string& file_name) {
  return DecodeLocatedFile(locator, payload, file_name, DecodePng);
}

}  // namespace qv
