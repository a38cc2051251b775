// PNG pictures through libpng: every fatal libpng error must come back as a refused picture.
#include "fuzz/decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qv::FuzzDecoder(qv::DecodePng, data, size);
}
