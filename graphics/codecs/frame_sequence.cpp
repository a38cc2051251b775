#include "graphics/codecs/frame_sequence.h"

#include <jerror.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/memory.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/codecs/jpeg_support.h"
#include "graphics/compositor.h"

namespace qv {

namespace {

enum FrameOutcome : int {
  kFrameDone = 0,
  kFrameNoBuffer = -1,
  kFrameNoDecoder = -2,
  kFrameDamaged = -3,
};

uint32_t ReadU32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint32_t TableEntry(const uint8_t* table, uint32_t index) {
  return ReadU32(table + size_t{4} * index);
}

// The one decompressor of the run, with its error manager and its source: plain data, so that the
// recovery points below jump over nothing with a destructor.
struct FrameDecoder {
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  JpegMemorySource source;
  JpegScanBudget scan_budget;
  bool created;
};

FrameDecoder gFrameDecoder;

int CreateFrameDecoder(FrameDecoder* d) {
  if (d->created) return kFrameDone;
  d->cinfo.err = UseJpegErrorManager(&d->error);
  d->cinfo.err->emit_message = RefuseMissingEntropyData;
  if (setjmp(d->error.recovery)) {
    jpeg_destroy_decompress(&d->cinfo);
    return kFrameNoDecoder;
  }
  jpeg_create_decompress(&d->cinfo);
  d->created = true;
  return kFrameDone;
}

// Gives the spare buffer the frame's size; one of that size already there is reused.
int SizeSpareBuffer(FrameSequence* sequence, JDIMENSION width, JDIMENSION height) {
  const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  if (sequence->spare_pixels && sequence->spare_width == w && sequence->spare_height == h) return 0;
  uint8_t* buffer = AllocFrameBuffer(sequence->spare_pixels, w, h);
  if (!buffer) return -1;  // a buffer the reallocation could not grow is still the spare
  sequence->spare_pixels = buffer;
  sequence->spare_width = w;
  sequence->spare_height = h;
  return 0;
}

// A frame's colours into the spare buffer, sized here to the frame. The header is read.
int ReadColourRows(j_decompress_ptr cinfo, FrameSequence* sequence) {
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_calc_output_dimensions(cinfo);
  // Sized before decompression starts, so that a huge claimed size is refused before libjpeg
  // allocates anything for it.
  if (SizeSpareBuffer(sequence, cinfo->output_width, cinfo->output_height) != 0)
    return kFrameNoBuffer;
  jpeg_start_decompress(cinfo);
  JSAMPARRAY cmyk_row =
      cmyk ? (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                         cinfo->output_width * cinfo->output_components + 16, 1)
           : nullptr;
  const size_t stride = size_t{cinfo->output_width} * 4;
  while (cinfo->output_scanline < cinfo->output_height) {
    uint8_t* out = sequence->spare_pixels + cinfo->output_scanline * stride;
    JSAMPROW row = cmyk ? cmyk_row[0] : out;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) ERREXIT(cinfo, JERR_INPUT_EOF);
    if (cmyk) CmykRowToBgra(row, out, cinfo->output_width, cinfo->saw_Adobe_marker);
  }
  jpeg_finish_decompress(cinfo);
  return kFrameDone;
}

// An alpha picture is only read as far as it covers the frame, but libjpeg sizes its buffers (for
// a progressive file, the whole picture) by what the header claims: the picture limits hold.
bool AlphaTooLarge(JDIMENSION width, JDIMENSION height) {
  return width > static_cast<JDIMENSION>(kMaxImageWidth) ||
         height > static_cast<JDIMENSION>(kMaxImageHeight) ||
         size_t{width} * height > kMaxDecodedPixels;
}

// The alpha picture's samples into the alpha bytes of the spare buffer, which holds the frame.
// The header is read.
int ReadAlphaRows(j_decompress_ptr cinfo, FrameSequence* sequence) {
  jpeg_calc_output_dimensions(cinfo);
  if (AlphaTooLarge(cinfo->output_width, cinfo->output_height)) return kFrameDamaged;
  // Only a greyscale picture carries alpha; a colour one leaves the frame opaque.
  if (cinfo->output_components != 1) return kFrameDone;
  jpeg_start_decompress(cinfo);
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               cinfo->output_width + 16, 1);
  // A larger alpha picture is clipped to the frame; a smaller one leaves the rest opaque.
  const JDIMENSION rows =
      std::min(cinfo->output_height, static_cast<JDIMENSION>(sequence->spare_height));
  const size_t columns =
      std::min(size_t{cinfo->output_width}, static_cast<size_t>(sequence->spare_width));
  const size_t stride = static_cast<size_t>(sequence->spare_width) * 4;
  while (cinfo->output_scanline < rows) {
    uint8_t* out = sequence->spare_pixels + cinfo->output_scanline * stride + 3;
    if (jpeg_read_scanlines(cinfo, row, 1) != 1) ERREXIT(cinfo, JERR_INPUT_EOF);
    const uint8_t* samples = row[0];
    for (size_t x = 0; x < columns; ++x) out[4 * x] = samples[x];
  }
  if (cinfo->output_scanline == cinfo->output_height) jpeg_finish_decompress(cinfo);
  return kFrameDone;
}

// Decodes one stream, a frame's colours or its alpha, with the kept decompressor. The recovery
// point for libjpeg's errors: only plain data here and in the readers it calls. Either way out,
// the decompressor is put back to its start for the next stream.
int RunFrameDecode(FrameDecoder* d, const uint8_t* data, size_t size, FrameSequence* sequence,
                   bool alpha) {
  j_decompress_ptr cinfo = &d->cinfo;
  if (setjmp(d->error.recovery)) {
    jpeg_abort_decompress(cinfo);
    return kFrameDamaged;
  }
  UseJpegMemorySource(cinfo, &d->source, data, size);
  jpeg_read_header(cinfo, TRUE);
  BudgetJpegScans(cinfo, &d->scan_budget, size);
  const int outcome = alpha ? ReadAlphaRows(cinfo, sequence) : ReadColourRows(cinfo, sequence);
  jpeg_abort_decompress(cinfo);
  return outcome;
}

int DecodeJpegFrame(const uint8_t* jpeg, size_t size, FrameSequence* sequence) {
  if (CreateFrameDecoder(&gFrameDecoder) != 0) {
    ReportError(kErrOutOfMemory, true);
    return kFrameNoDecoder;
  }
  return RunFrameDecode(&gFrameDecoder, jpeg, size, sequence, false);
}

int DecodeJpegAlpha(const uint8_t* alpha, size_t size, FrameSequence* sequence) {
  // A frame without alpha data keeps the opaque alpha of its colours.
  if (size == 0) return kFrameDone;
  return RunFrameDecode(&gFrameDecoder, alpha, size, sequence, true);
}

// The decoded frame takes the shown picture's place; the shown picture's buffer becomes the spare.
void CommitFrame(ObjectNode* node, ImagePayload* image, FrameSequence* sequence) {
  // A picture that changes size is redrawn where it was as well as where it is now.
  if (image->width != sequence->spare_width || image->height != sequence->spare_height)
    MarkLayerDirty(node);
  uint8_t* shown = image->pixels;
  const int32_t shown_width = image->width, shown_height = image->height;
  image->pixels = sequence->spare_pixels;
  image->width = sequence->spare_width;
  image->height = sequence->spare_height;
  sequence->spare_pixels = shown;
  sequence->spare_width = shown ? shown_width : 0;
  sequence->spare_height = shown ? shown_height : 0;
  image->has_alpha = sequence->alpha_flag == 1 ? 1 : 0;
}

void DescrambleFrames(FrameSequence* sequence) {
  uint8_t* data = sequence->file_image.data();
  for (uint32_t i = 0; i < sequence->frame_count; ++i) {
    uint8_t* jpeg = data + TableEntry(sequence->offsets, i);
    const uint32_t jpeg_size = TableEntry(sequence->jpeg_sizes, i);
    ScrambleFrameBytes(jpeg, jpeg_size);
    ScrambleFrameBytes(jpeg + jpeg_size, TableEntry(sequence->alpha_sizes, i));
  }
}

}  // namespace

void ScrambleFrameBytes(uint8_t* data, size_t size) {
  uint8_t pattern[kFrameScramblePeriod];
  for (size_t i = 0; i < kFrameScramblePeriod; ++i)
    pattern[i] = static_cast<uint8_t>(i + kFrameScrambleOffset);
  // Whole periods first: a fixed-length inner loop the compiler turns into one vector XOR.
  size_t at = 0;
  for (; at + kFrameScramblePeriod <= size; at += kFrameScramblePeriod)
    for (size_t i = 0; i < kFrameScramblePeriod; ++i) data[at + i] ^= pattern[i];
  for (size_t i = 0; at + i < size; ++i) data[at + i] ^= pattern[i];
}

int CheckFrameSequenceLayout(const uint8_t* data, size_t size) {
  if (size < kFrameSequenceHeaderBytes) return -1;
  const uint64_t count = ReadU32(data + kFrameCountOffset);
  const uint64_t tables_end = kFrameSequenceHeaderBytes + kFrameTableBytesPerFrame * count;
  if (tables_end > size) return -1;
  const uint8_t* offsets = data + kFrameSequenceHeaderBytes;
  const uint8_t* jpeg_sizes = offsets + 4 * count;
  const uint8_t* alpha_sizes = jpeg_sizes + 4 * count;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t start = TableEntry(offsets, i);
    const uint64_t end = start + TableEntry(jpeg_sizes, i) + TableEntry(alpha_sizes, i);
    // Frame data over the tables would be descrambled into the offsets still to be used.
    if (start < tables_end || end > size) return -1;
  }
  return 0;
}

int LoadFrameSequence(ObjectNode* node, const std::string& file_name) {
  ImagePayload* image = PayloadOf(node);
  if (!image) return -1;
  const char* name = file_name.c_str();
  FileLocator locator;
  const int found = LocateResource(&locator, file_name, false);
  if (found <= 0) {
    ReportErrorF(found == 0    ? kErrFileMissing
                 : found == -2 ? kErrPackOpen
                               : kErrFileUnreadable,
                 true, {name});
    ReportScriptErrorF(kErrFileUnreadable, true, {name});
    return -1;
  }
  if (ReadLocatedFile(&locator, file_name) != 0 ||
      CheckFrameSequenceLayout(locator.data.data(), locator.data.size()) != 0) {
    ReportScriptErrorF(kErrFileUnreadable, true, {name});
    return -1;
  }
  void* block = AllocZeroed(sizeof(FrameSequence));
  if (!block) {
    ReportError(kErrOutOfMemory, true);
    return -1;  // the file image goes with the locator; the old sequence stays
  }
  auto* sequence = new (block) FrameSequence;
  sequence->file_image = std::move(locator.data);
  const uint8_t* data = sequence->file_image.data();
  sequence->frame_count = ReadU32(data + kFrameCountOffset);
  sequence->alpha_flag = ReadU32(data + kAlphaFlagOffset);
  for (size_t i = 0; i < kFrameHeaderValues; ++i)
    sequence->header_values[i] = ReadU32(data + kHeaderValuesOffset + 4 * i);
  sequence->offsets = data + kFrameSequenceHeaderBytes;
  sequence->jpeg_sizes = sequence->offsets + size_t{4} * sequence->frame_count;
  sequence->alpha_sizes = sequence->jpeg_sizes + size_t{4} * sequence->frame_count;
  DescrambleFrames(sequence);
  FreeFrameSequence(image);
  image->frame_sequence = sequence;
  return 0;
}

void ShowSequenceFrame(ObjectNode* node, int32_t frame) {
  ImagePayload* image = PayloadOf(node);
  FrameSequence* sequence = FrameSequenceOf(image);
  if (!sequence || sequence->file_image.empty() || sequence->frame_count == 0) return;
  const uint32_t index =
      frame < 0 ? 0 : std::min(static_cast<uint32_t>(frame), sequence->frame_count - 1);
  const uint8_t* jpeg = sequence->file_image.data() + TableEntry(sequence->offsets, index);
  const uint32_t jpeg_size = TableEntry(sequence->jpeg_sizes, index);
  int result = DecodeJpegFrame(jpeg, jpeg_size, sequence);
  if (result == kFrameDone && sequence->alpha_flag != 0)
    result = DecodeJpegAlpha(jpeg + jpeg_size, TableEntry(sequence->alpha_sizes, index), sequence);
  // A frame libjpeg refuses is bad data the game can play on without; the picture stays.
  if (result == kFrameDamaged) ReportScriptError(kErrJpegLoad, false);
  if (result != kFrameDone) return;
  CommitFrame(node, image, sequence);
  MarkLayerDirty(node);
}

uint8_t* AllocFrameBuffer(uint8_t* old_buffer, int32_t width, int32_t height) {
  // Frames taller than the decoders allow are refused as wider ones are, with the same box.
  if (height > kMaxImageHeight ||
      static_cast<size_t>(width) * static_cast<size_t>(height) > kMaxDecodedPixels) {
    RefuseCgSize(width, height);
    return nullptr;
  }
  return AllocCgBuffer(old_buffer, width, height, nullptr);
}

void FreeFrameSequence(ImagePayload* payload) {
  FrameSequence* sequence = FrameSequenceOf(payload);
  if (!sequence) return;
  FreeMemory(sequence->spare_pixels);
  sequence->~FrameSequence();
  FreeMemory(sequence);
  payload->frame_sequence = nullptr;
}

void ResetFrameSequenceDecoder() {
  if (gFrameDecoder.created) jpeg_destroy_decompress(&gFrameDecoder.cinfo);
  gFrameDecoder = FrameDecoder{};
}

}  // namespace qv
