// Frame sequences: a file of JPEG frames, each optionally followed by a greyscale JPEG that carries
// its alpha, played by scripts frame by frame in an image object. The whole file stays in memory
// with the object's payload; its frame data is stored lightly scrambled and is descrambled once, in
// place, when the file is loaded. Showing a frame decodes only that frame, with one libjpeg
// decompressor kept for the whole run.
//
// The file (all numbers unsigned 32-bit little-endian, n frames):
//   0..7    not read          8  frame count n         12  alpha flag (1: every frame has alpha)
//   16..27  three header values that scripts ask for   28  not read
//   32      n offsets: where each frame's JPEG data starts in the file
//   32+4n   n JPEG sizes      32+8n  n alpha sizes
//   offset[i]: JPEG sizes[i] bytes of frame i, directly followed by alpha sizes[i] bytes of its
//   alpha JPEG, each stream scrambled on its own.
// There is no magic number. Everything the loader trusts is checked before any byte is touched:
// the tables must lie inside the file and every frame's two streams inside the file behind them
// (sums in 64 bits), else the file is refused as unreadable and the object keeps what it had.
//
// A frame is decoded into a buffer of its own and only then takes the shown picture's place, so a
// frame that fails to decode leaves the picture as it was; the two buffers take turns, so frames
// of one size allocate nothing. After a libjpeg error the decompressor is put back to its start
// and serves the next frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object_tree.h"
#include "graphics/image_payload.h"

namespace qv {

inline constexpr size_t kFrameSequenceHeaderBytes = 32;
inline constexpr size_t kFrameCountOffset = 8;
inline constexpr size_t kAlphaFlagOffset = 12;
inline constexpr size_t kHeaderValuesOffset = 16;
inline constexpr size_t kFrameHeaderValues = 3;
// Offset, JPEG size and alpha size: three u32 tables of n entries each.
inline constexpr size_t kFrameTableBytesPerFrame = 12;

// The scrambling pattern repeats every 16 bytes: the byte at position p of a stream is XORed with
// (p mod 16) + kFrameScrambleOffset (mod 256). Written files depend on this value.
inline constexpr size_t kFrameScramblePeriod = 16;
inline constexpr uint8_t kFrameScrambleOffset = 0x5C;

// The payload's frame sequence. The file image is owned; the three table pointers point into it.
struct FrameSequence {
  uint32_t frame_count = 0;
  uint32_t alpha_flag = 0;
  uint32_t header_values[kFrameHeaderValues] = {};
  std::vector<uint8_t> file_image;
  const uint8_t* offsets = nullptr;
  const uint8_t* jpeg_sizes = nullptr;
  const uint8_t* alpha_sizes = nullptr;
  // The buffer the next frame is decoded into, of spare_width x spare_height (or null).
  uint8_t* spare_pixels = nullptr;
  int32_t spare_width = 0;
  int32_t spare_height = 0;
};

// The payload's frame sequence, or null.
inline FrameSequence* FrameSequenceOf(const ImagePayload* payload) {
  return payload ? payload->frame_sequence : nullptr;
}

// XORs the bytes with the scrambling pattern, positions counted from data[0]. Scrambling and
// descrambling are the same routine.
void ScrambleFrameBytes(uint8_t* data, size_t size);

// Checks the layout of a file image: 0 when the tables and every frame's streams lie inside it
// (frames behind the tables), -1 when something points outside. Reads only; reports nothing.
int CheckFrameSequenceLayout(const uint8_t* data, size_t size);

// Finds and reads the file (file cache, compiler files, loose file or pack) and makes it the
// node's frame sequence, freeing the one it had. 0, or -1 after reporting: 104060 / 104010 /
// 901040 for a file that cannot be found or looked up, each followed by 104010; 104010 for a
// file that cannot be read or whose layout points outside it (the old sequence stays); 100010
// when the record cannot be had (the old sequence stays, the file image is freed).
int LoadFrameSequence(ObjectNode* node, const std::string& file_name);

// Shows frame `frame` of the node's sequence (below 0: the first, beyond the last: the last) in
// its picture. Nothing when the node has no sequence or the sequence no frames. has-alpha becomes
// 1 when the alpha flag is exactly 1. A frame that does not decode leaves the picture as it was.
void ShowSequenceFrame(ObjectNode* node, int32_t frame);

// A frame's picture buffer: the old one reallocated (or a new one) for width x height. Null after
// reporting: width or height above the limits (message box, 100010), no memory (104030).
uint8_t* AllocFrameBuffer(uint8_t* old_buffer, int32_t width, int32_t height);

// Frees the payload's frame sequence, its file image and spare buffer; the payload has none after.
void FreeFrameSequence(ImagePayload* payload);

// Destroys the kept decompressor (the next frame makes a new one).
void ResetFrameSequenceDecoder();

}  // namespace qv
