// The game's engine configuration as loaded at start-up, and the main window's CPU frame.
#pragma once

#include <cstdint>

#include "foundation/engine_config_file.h"

namespace qv {

extern EngineConfig gEngineConfig;
void ResetEngineConfig();

// Start-up step: finds, reads and applies "qvbin\qvcfg.qbn". 0; 1 invalid content; -1 not found
// or unreadable (all reported).
int LoadEngineConfig();

// The main window's CPU frame: w x 4 x (h + 1) + 4 bytes, one spare row and four spare bytes.
struct CpuFrame {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* buffer = nullptr;
  // PresentOffsetX, PresentOffsetY: the border that centres the picture in the client area (full
  // screen, maximised); 0 while the picture fills the window.
  int32_t present_offset_x = 0;
  int32_t present_offset_y = 0;
  uint32_t reallocations = 0;  // times the buffer was (re)allocated, for the sizing benchmark
};

extern CpuFrame gFrame;

// The frame-buffer reallocation: (re)allocates the buffer for gFrame's size. Returns -1 after
// reporting: a side above the picture limit (message box and 100010) or no memory (104030), both
// fatal.
int ReallocFrameBuffer();
// Makes sure the buffer can hold a width x height frame without changing gFrame's size; a larger
// buffer is kept, so that a window being dragged does not reallocate at every step. Same failures.
int GrowFrameBuffer(int32_t width, int32_t height);
void FreeFrameBuffer();
// Frees the buffer and forgets the frame's size and offsets.
void ResetCpuFrame();

}  // namespace qv
