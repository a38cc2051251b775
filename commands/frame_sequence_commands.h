// The frame-sequence commands: load a file of JPEG frames into a picture and show one of its
// frames, free it, and ask for its frame count and header values.
#pragma once

#include <cstdint>

namespace qv {

// 0, or -1 after an error (the object missing, the file not loaded).
int8_t CmdFrameSequence();
int8_t CmdFrameSequenceFree();
// A picture without frame sequence answers 0 (a text variable is the wrong type, 101140).
int8_t CmdFrameSequenceInfo();

}  // namespace qv
