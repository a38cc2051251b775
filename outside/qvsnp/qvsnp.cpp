// Our own "QVSnp.dll": the four entries the engine expects, on top of snappy. Build options drop
// one entry so that tests can show how the engine copes with an incomplete library.
#include <snappy-c.h>

#include "app/qvsnp_abi.h"

#define QVSNP_EXPORT extern "C" __declspec(dllexport)

namespace {
int ResultOf(snappy_status status) { return status == SNAPPY_OK ? 0 : static_cast<int>(status); }
}  // namespace

QVSNP_EXPORT size_t QVSnp_CompressedLength(size_t source_length) {
  return snappy_max_compressed_length(source_length);
}

#ifndef QVSNP_OMIT_COMPRESS
QVSNP_EXPORT int QVSnp_Compress(const char* source, size_t source_length, char* destination,
                                size_t* destination_length) {
  if (!destination_length) return -1;
  return ResultOf(snappy_compress(source, source_length, destination, destination_length));
}
#endif

#ifndef QVSNP_OMIT_UNCOMPRESSED_LENGTH
QVSNP_EXPORT int QVSnp_UncompressedLength(const char* source, size_t source_length, size_t* result) {
  if (!result) return -1;
  return ResultOf(snappy_uncompressed_length(source, source_length, result));
}
#endif

#ifndef QVSNP_OMIT_UNCOMPRESS
QVSNP_EXPORT int QVSnp_Uncompress(const char* source, size_t source_length, char* destination,
                                  size_t* destination_length) {
  if (!destination_length) return -1;
  return ResultOf(snappy_uncompress(source, source_length, destination, destination_length));
}
#endif
