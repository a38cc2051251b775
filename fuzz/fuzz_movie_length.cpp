// Movie headers read for their length: any bytes as the start of a file and as its end (the
// whole input, and its second half as the tail of a larger file). The length is -1 or within a
// day, and the reading never leaves the bytes given. The same bytes go to the probe that tells an
// MPEG stream from other files by its first bytes, which answers one of its three kinds.
#include <cstdint>
#include <cstdlib>

#include "media/movie_length.h"
#include "media/movie_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t half = size / 2;
  for (int64_t ms : {qv::MovieLengthMs(data, size, data, size),
                     qv::MovieLengthMs(data, size, data + half, size - half)})
    if (ms < -1 || ms > qv::kMovieLongestMs) std::abort();
  const int kind = qv::ProbeMpegBytes(data, size);
  if (kind != 1 && kind != 2 && kind != 255) std::abort();
  return 0;
}
