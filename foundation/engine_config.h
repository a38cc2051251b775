// The game's engine configuration ("qvbin\qvcfg.qbn") and the main window's CPU frame.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct EngineConfig {
  int32_t client_width = 640;
  int32_t client_height = 480;
  uint8_t show_after_first_frame = 1;
  uint8_t image_ext_order[5] = {1, 2, 3, 4, 5};
  uint8_t sound_ext_order[2] = {1, 2};
  uint8_t engine_thread = 0;
  uint8_t debug_mode = 0;
  uint8_t sound_switch = 1;  // 0 no sound, 1 sound, 2 sound required
  uint8_t resizable = 0;
  uint8_t framed = 1;
  uint8_t close_mode = 0;  // 2 = the program itself asked to close
  std::string title = " ";
};

extern EngineConfig gEngineConfig;

// The main window's CPU frame: w x 4 x (h + 1) + 4 bytes, one spare row and four spare bytes.
struct CpuFrame {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* buffer = nullptr;
};

extern CpuFrame gFrame;

// (Re)allocates the frame buffer for gFrame's size. Returns -1 after reporting: a width above the
// image limit (message box and 100010) or no memory (104030), both fatal.
int AllocFrameBuffer();
void FreeFrameBuffer();

}  // namespace qv
