// JPEG pictures through libjpeg, with the engine's memory source and error exit.
#include "fuzz/decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qv::FuzzDecoder(qv::DecodeJpeg, data, size);
}
