// QCG pictures: header sizes against the file and the picture, raw rows and zlib streams.
#include "fuzz/decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qv::FuzzDecoder(qv::DecodeQcg, data, size);
}
