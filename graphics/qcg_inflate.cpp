/*
 * Inflates the zlib stream that a job's index selects into that stream's own stretch of the pixel
 * buffer.
 */
#include "graphics/qcg_inflate.h"

#include <zlib.h>

#include "graphics/worker_pool.h"

namespace qv {

void JobInflateHalf(WorkerJob& job) {
  const uint8_t* stream = job.file_image + kQcgHeaderBytes;
  uint8_t* out = job.image_pixels;
  uLong packed = job.packed_size1;
  uLongf room = job.unpacked_size1;
  if (job.index == 1) {
    stream += job.packed_size1;
    out += job.unpacked_size1;
    packed = job.packed_size2;
    room = job.unpacked_size2;
  } else if (job.index != 0) {
    return;
  }
  // On entry room caps the output, so a stream that unpacks to more ends with Z_BUF_ERROR.
  job.result = uncompress(out, &room, stream, packed);
}

}  // namespace qv
