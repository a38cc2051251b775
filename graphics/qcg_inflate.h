// Inflating the two zlib streams of a QCG picture, which lie one after the other behind the
// 56-byte header and fill the picture's bytes one after the other, so two workers can inflate them
// at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

struct WorkerJob;

inline constexpr size_t kQcgHeaderBytes = 56;

// Worker 0 inflates stream 1 into the first unpacked_size1 bytes of the pixels, worker 1 stream 2
// into the unpacked_size2 bytes after them; the answer of zlib goes into the job's result. The
// decoder has checked both streams against the file and both sizes against the pixel buffer.
void JobInflateHalf(WorkerJob& job);

}  // namespace qv
