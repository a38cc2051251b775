// The frame-sequence writer: the inverse of the engine's frame-sequence loader, for game authors
// (qvframes), the tests, the fuzz seeds and the demo. The streams are scrambled by the engine's
// own routine.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct FrameInput {
  std::vector<uint8_t> jpeg;
  std::vector<uint8_t> alpha;  // a greyscale JPEG, or empty
};

// The bytes of a frame-sequence file: the header with the frame count, the alpha flag and the
// three header values, the tables, then each frame's JPEG and alpha streams in frame order. False
// with a message when the file would outgrow its 32-bit offsets.
bool BuildFrameSequence(const std::vector<FrameInput>& frames, uint32_t alpha_flag,
                        const std::array<uint32_t, 3>& header_values, std::vector<uint8_t>* file,
                        std::string* error);

}  // namespace qv
