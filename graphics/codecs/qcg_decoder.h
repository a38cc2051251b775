// QCG, the engine's own picture format: a 56-byte header of little-endian u32 words, then the
// picture's B, G, R, A rows top to bottom, either raw or as two zlib streams. Stream 1 fills the
// first part of the rows and stream 2 the rest, so two workers can inflate one picture at once.
//
//   0 magic "QCG\0"   4 width   8 height   16 compression (0 raw, 1 zlib)
//   32 unpacked size 1   36 packed size 1   48 unpacked size 2   52 packed size 2   56 data
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr uint32_t kQcgMagic = 0x00474351;  // "QCG" and a NUL, read as one word
inline constexpr size_t kQcgHeaderBytes = 56;
inline constexpr uint32_t kQcgRaw = 0;
inline constexpr uint32_t kQcgZlib = 1;

// The inflation of a QCG picture's two streams: each stream is one independent unit of work
// (the worker job 1001 gives stream 0 to job 0 and stream 1 to job 1). The decoder has
// checked every range against the file image and the picture before filling this.
struct QcgInflateJob {
  const uint8_t* packed[2];
  uint32_t packed_size[2];
  uint8_t* unpacked[2];  // where each stream's bytes go inside the picture
  uint32_t unpacked_size[2];
  uint32_t produced[2];  // bytes each stream gave
  int result[2];         // zlib's result for each stream
};

// Inflates stream k (0 or 1) of the job; writes only that stream's output range.
void InflateQcgStream(QcgInflateJob* job, int k);

// Inflates both streams as jobs 0 and 1 of one dispatch (job 1001) and returns when both are done;
// before the worker threads exist, both run here, one after the other.
void DispatchQcgInflate(QcgInflateJob* job);
// Enters job 1001 into the worker job table.
void RegisterQcgJobs();

}  // namespace qv
