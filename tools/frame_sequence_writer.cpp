/*
 * Writes a frame sequence into one byte vector: zeroed header and tables first, then the streams,
 * with each frame's table entries filled in as its streams are added. The total is checked before
 * anything is written, so the offsets and sizes fit their 32-bit fields.
 */
#include "tools/frame_sequence_writer.h"

#include "graphics/codecs/frame_sequence.h"

namespace qv {

namespace {

// Stores the low 32 bits, lowest byte first, into space that must already exist.
void PutU32(std::vector<uint8_t>* file, size_t at, uint64_t value) {
  for (int i = 0; i < 4; ++i) (*file)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool BuildFrameSequence(const std::vector<FrameInput>& frames, uint32_t alpha_flag,
                        const std::array<uint32_t, 3>& header_values, std::vector<uint8_t>* file,
                        std::string* error) {
  const uint64_t count = frames.size();
  uint64_t size = kFrameSequenceHeaderBytes + kFrameTableBytesPerFrame * count;
  for (const FrameInput& frame : frames) size += frame.jpeg.size() + frame.alpha.size();
  if (size > UINT32_MAX) {
    *error =
        "the frames come to " + std::to_string(size) + " bytes, more than a file can hold (4 GB)";
    return false;
  }
  file->assign(kFrameSequenceHeaderBytes + kFrameTableBytesPerFrame * count, 0);
  PutU32(file, kFrameCountOffset, count);
  PutU32(file, kAlphaFlagOffset, alpha_flag);
  for (size_t i = 0; i < header_values.size(); ++i)
    PutU32(file, kHeaderValuesOffset + 4 * i, header_values[i]);
  for (size_t i = 0; i < frames.size(); ++i) {
    // The tables are three arrays: offsets, JPEG sizes, alpha sizes. With 2 frames, frame 1 has
    // its entries 4, 12 and 20 bytes behind the header. The alpha stream has no offset of its own;
    // it starts where the JPEG ends.
    const size_t table = kFrameSequenceHeaderBytes + 4 * i;
    PutU32(file, table, file->size());
    PutU32(file, table + 4 * count, frames[i].jpeg.size());
    PutU32(file, table + 8 * count, frames[i].alpha.size());
    for (const std::vector<uint8_t>* stream : {&frames[i].jpeg, &frames[i].alpha}) {
      const size_t at = file->size();
      file->insert(file->end(), stream->begin(), stream->end());
      // Each stream is scrambled separately, from its own first byte.
      ScrambleFrameBytes(file->data() + at, stream->size());
    }
  }
  return true;
}

}  // namespace qv
