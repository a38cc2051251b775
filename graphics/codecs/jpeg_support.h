// What the JPEG decoders and the encoder share around libjpeg: an error manager whose error_exit
// jumps back to a recovery point instead of ending the program, silence for libjpeg's messages, a
// source over a file image in memory and the conversion of CMYK rows.
//
// The function that calls setjmp on `recovery` must hold nothing with a destructor, and neither
// may any frame between it and libjpeg: longjmp skips them.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace qv {

struct JpegErrorManager {
  jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is a pointer to the whole
  jmp_buf recovery;
};

// libjpeg's error_exit: leaves for the recovery point of the manager.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo);
// libjpeg's output_message: corrupt-data warnings are not printed anywhere.
void JpegSilentMessage(j_common_ptr cinfo);

// Points cinfo's error manager at `manager`, with the two routines above.
inline jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager* manager) {
  jpeg_error_mgr* err = jpeg_std_error(&manager->pub);
  err->error_exit = JpegErrorExit;
  err->output_message = JpegSilentMessage;
  return err;
}

// A source manager over bytes in memory. It hands the bytes over once: a decoder that asks for
// more has met a truncated stream, which is an error, and a skip past the end stops at the end.
struct JpegMemorySource {
  jpeg_source_mgr pub;  // first: libjpeg's pointer to it is a pointer to the whole
  const uint8_t* data;
  size_t size;
  bool handed_over;
};

// Points cinfo's source at `source`, reading `size` bytes at `data`. A kept decompressor is
// pointed at the next stream the same way; jpeg_read_header starts reading it from its first byte.
void UseJpegMemorySource(j_decompress_ptr cinfo, JpegMemorySource* source, const uint8_t* data,
                         size_t size);

// libjpeg's emit_message for the decoders: the warning for entropy data that stops at a marker
// becomes the fatal error of a truncated stream (libjpeg would fill the rest of the picture in, at
// the full cost of a picture whose data is not there), and so does the warning for a progressive
// scan that refines coefficients whose first bits never came; other warnings and traces stay
// silent.
void RefuseMissingEntropyData(j_common_ptr cinfo, int level);

// A bound on the work of a multi-scan (progressive) file. Every scan costs a pass over the blocks
// of its components, however few bytes it has, so a small file of many scans would cost many
// decodes of its picture. The scans may visit the picture's blocks kJpegFreeScanPasses times over
// (a usual progression needs five to six), and one block more for each bit of the file beyond;
// the scan that goes past that is a fatal error. Part of the decoder's plain state.
inline constexpr uint64_t kJpegFreeScanPasses = 16;
struct JpegScanBudget {
  jpeg_progress_mgr pub;  // first: libjpeg's pointer to it is a pointer to the whole
  int counted_scan;       // the last scan whose blocks were taken from the budget
  uint64_t blocks_left;
};

// Sets the budget of a file of `file_size` bytes whose header is read, and makes it cinfo's
// progress monitor. Called before jpeg_start_decompress, which reads every scan of such a file.
void BudgetJpegScans(j_decompress_ptr cinfo, JpegScanBudget* budget, size_t file_size);

// CMYK samples to B, G, R, 255. Adobe's files hold 255 - ink; others hold the ink itself.
void CmykRowToBgra(const uint8_t* row, uint8_t* out, size_t width, bool inverted);

}  // namespace qv
