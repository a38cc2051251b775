// QCG pictures: header sizes against the file and the picture, raw rows and zlib streams.
#include "fuzz/decoder_fuzz.h"
#include "graphics/codecs/qcg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool jobs = (qv::RegisterQcgJobs(), true);
  (void)jobs;
  return qv::FuzzDecoder(qv::DecodeQcg, data, size);
}
