// JPEG pictures through libjpeg (IJG API 62, libjpeg-turbo), read from the file image in memory
// by a source manager of our own. Grey, YCbCr and RGB files are converted by the library straight
// into the picture's B, G, R, A rows (alpha 255), with its SIMD colour conversion. CMYK and YCCK
// files come out as CMYK and are turned into colours here (Adobe's files store the inks inverted).
//
// libjpeg reports a fatal error through error_exit, which jumps back to the recovery point in
// RunJpegDecode; that function keeps its state in a plain record, and the decompressor is
// destroyed on both ways out. The source hands over the file image once: a decoder that asks for
// more has met a truncated file, which is an error, and a skip past the end stops at the end.
// Entropy data that meets a marker before the picture is complete is refused the same way:
// libjpeg would only warn and fill the rest of the picture in, at the full cost of a picture
// whose data is not there.
#include <cstring>

#include <jerror.h>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/codecs/jpeg_support.h"

namespace qv {

void JpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->recovery, 1);
}

void JpegSilentMessage(j_common_ptr) {}

namespace {

enum JpegOutcome : int { kJpegDone, kJpegTooLarge, kJpegNoBuffer, kJpegDamaged };

JpegMemorySource* SourceOf(j_decompress_ptr cinfo) {
  return reinterpret_cast<JpegMemorySource*>(cinfo->src);
}

void JpegMemInitSource(j_decompress_ptr cinfo) {
  JpegMemorySource* source = SourceOf(cinfo);
  source->pub.next_input_byte = source->data;
  source->pub.bytes_in_buffer = 0;
  source->handed_over = false;
}

boolean JpegMemFillInput(j_decompress_ptr cinfo) {
  JpegMemorySource* source = SourceOf(cinfo);
  // Everything was handed over and the decoder wants more: the file is truncated.
  if (source->handed_over || source->size == 0) ERREXIT(cinfo, JERR_INPUT_EOF);
  source->pub.next_input_byte = source->data;
  source->pub.bytes_in_buffer = source->size;
  source->handed_over = true;
  return TRUE;
}

void JpegMemSkipInput(j_decompress_ptr cinfo, long count) {
  JpegMemorySource* source = SourceOf(cinfo);
  if (count <= 0) return;
  size_t skip = static_cast<size_t>(count);
  if (skip > source->pub.bytes_in_buffer) skip = source->pub.bytes_in_buffer;
  source->pub.next_input_byte += skip;
  source->pub.bytes_in_buffer -= skip;
}

void NoOp(j_decompress_ptr) {}

uint8_t Scale(uint32_t a, uint32_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

}  // namespace

void UseJpegMemorySource(j_decompress_ptr cinfo, JpegMemorySource* source, const uint8_t* data,
                         size_t size) {
  source->pub.init_source = JpegMemInitSource;
  source->pub.fill_input_buffer = JpegMemFillInput;
  source->pub.skip_input_data = JpegMemSkipInput;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.term_source = NoOp;
  source->data = data;
  source->size = size;
  cinfo->src = &source->pub;
}

void RefuseMissingEntropyData(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code;
  if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_BOGUS_PROGRESSION))
    JpegErrorExit(cinfo);
}

namespace {

uint64_t BlocksOf(const jpeg_component_info* component) {
  return uint64_t{component->width_in_blocks} * component->height_in_blocks;
}

// Called before each iMCU row libjpeg reads: a scan's blocks are taken from the budget once, at
// its first row, before any of its data is decoded.
void SpendScanBudget(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  auto* budget = reinterpret_cast<JpegScanBudget*>(cinfo->progress);
  if (cinfo->input_scan_number == budget->counted_scan) return;
  budget->counted_scan = cinfo->input_scan_number;
  uint64_t blocks = 0;
  for (int i = 0; i < cinfo->comps_in_scan; ++i) blocks += BlocksOf(cinfo->cur_comp_info[i]);
  if (blocks > budget->blocks_left) ERREXIT(cinfo, JERR_BAD_PROGRESSION);
  budget->blocks_left -= blocks;
}

}  // namespace

void BudgetJpegScans(j_decompress_ptr cinfo, JpegScanBudget* budget, size_t file_size) {
  uint64_t picture_blocks = 0;
  for (int ci = 0; ci < cinfo->num_components; ++ci) picture_blocks += BlocksOf(&cinfo->comp_info[ci]);
  budget->pub.progress_monitor = SpendScanBudget;
  budget->counted_scan = 0;
  budget->blocks_left = picture_blocks * kJpegFreeScanPasses + uint64_t{file_size} * 8;
  cinfo->progress = &budget->pub;
}

void CmykRowToBgra(const uint8_t* row, uint8_t* out, size_t width, bool inverted) {
  for (size_t x = 0; x < width; ++x, row += 4, out += 4) {
    uint32_t c = row[0], m = row[1], y = row[2], k = row[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    out[0] = Scale(y, k);
    out[1] = Scale(m, k);
    out[2] = Scale(c, k);
    out[3] = 255;
  }
}

namespace {

struct JpegDecode {
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  JpegMemorySource source;
  JpegScanBudget scan_budget;
  const uint8_t* data;
  size_t size;
  ImagePayload* payload;
  const char* file_name;
};

bool TooLarge(JDIMENSION width, JDIMENSION height) {
  return width > static_cast<JDIMENSION>(kMaxImageWidth) ||
         height > static_cast<JDIMENSION>(kMaxImageHeight) ||
         size_t{width} * height > kMaxDecodedPixels;
}

// The recovery point for libjpeg's fatal errors (see the top of the file): only plain data here.
int RunJpegDecode(JpegDecode* d) {
  j_decompress_ptr cinfo = &d->cinfo;
  cinfo->err = UseJpegErrorManager(&d->error);
  cinfo->err->emit_message = RefuseMissingEntropyData;
  if (setjmp(d->error.recovery)) {
    jpeg_destroy_decompress(cinfo);
    return kJpegDamaged;
  }
  jpeg_create_decompress(cinfo);
  UseJpegMemorySource(cinfo, &d->source, d->data, d->size);
  jpeg_read_header(cinfo, TRUE);
  // Checked before decompression starts, so a huge claimed size allocates nothing.
  if (TooLarge(cinfo->image_width, cinfo->image_height)) {
    jpeg_destroy_decompress(cinfo);
    return kJpegTooLarge;
  }
  bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  // The output size too, before jpeg_start_decompress reads every scan of a progressive file.
  jpeg_calc_output_dimensions(cinfo);
  if (TooLarge(cinfo->output_width, cinfo->output_height)) {
    jpeg_destroy_decompress(cinfo);
    return kJpegTooLarge;
  }
  BudgetJpegScans(cinfo, &d->scan_budget, d->size);
  jpeg_start_decompress(cinfo);
  JSAMPARRAY cmyk_row =
      cmyk ? (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                         cinfo->output_width * cinfo->output_components + 16, 1)
           : nullptr;
  if (SizeCgPicture(d->payload, static_cast<int32_t>(cinfo->output_width),
                    static_cast<int32_t>(cinfo->output_height), d->file_name) != 0) {
    jpeg_destroy_decompress(cinfo);
    return kJpegNoBuffer;
  }
  size_t stride = static_cast<size_t>(cinfo->output_width) * 4;
  while (cinfo->output_scanline < cinfo->output_height) {
    uint8_t* out = d->payload->pixels + cinfo->output_scanline * stride;
    JSAMPROW row = cmyk ? cmyk_row[0] : out;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) ERREXIT(cinfo, JERR_INPUT_EOF);
    if (cmyk) CmykRowToBgra(row, out, cinfo->output_width, cinfo->saw_Adobe_marker);
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  return kJpegDone;
}

}  // namespace

int DecodeJpeg(const uint8_t* data, size_t size, ImagePayload* payload, const char* file_name) {
  // Zeroed: a failure inside jpeg_create_decompress finds nothing to destroy.
  JpegDecode decode{};
  decode.data = data;
  decode.size = size;
  decode.payload = payload;
  decode.file_name = file_name;
  int outcome = RunJpegDecode(&decode);
  switch (outcome) {
    case kJpegDone:
      return 0;
    case kJpegTooLarge:
      ReportScriptErrorF(kErrPictureSize, true, {file_name});
      return -1;
    default:
      return -1;  // reported by the buffer allocation, or by the caller (100210)
  }
}

int LoadJpeg(FileLocator* locator, ImagePayload* payload, const std::string& file_name) {
  return DecodeLocatedFile(locator, payload, file_name, DecodeJpeg);
}

}  // namespace qv
