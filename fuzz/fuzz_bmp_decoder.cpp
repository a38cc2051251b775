// BMP pictures: headers, colour tables and rows of every bit count.
#include "fuzz/decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qv::FuzzDecoder(qv::DecodeBmp, data, size);
}
