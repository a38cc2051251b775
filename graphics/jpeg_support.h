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
// the full cost of a picture whose data is not there); other warnings and traces stay silent.
void RefuseMissingEntropyData(j_common_ptr cinfo, int level);

// CMYK samples to B, G, R, 255. Adobe's files hold 255 - ink; others hold the ink itself.
void CmykRowToBgra(const uint8_t* row, uint8_t* out, size_t width, bool inverted);

}  // namespace qv
