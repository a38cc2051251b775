// What the JPEG decoder and encoder share around libjpeg: an error manager whose error_exit jumps
// back to a recovery point instead of ending the program, and silence for libjpeg's messages.
//
// The function that calls setjmp on `recovery` must hold nothing with a destructor, and neither
// may any frame between it and libjpeg: longjmp skips them.
#pragma once

#include <csetjmp>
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

}  // namespace qv
