// The game's engine configuration ("qvbin\qvcfg.qbn") and the main window's CPU frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  std::string title = " ";
  int32_t render_texture_width = 1024;
  int32_t render_texture_height = 512;
};

inline constexpr const char* kEngineConfigFile = "qvbin\\qvcfg.qbn";
inline constexpr size_t kEngineConfigHeaderBytes = 78;  // fixed fields before the title
inline constexpr size_t kMaxTitleBytes = 128;

extern EngineConfig gEngineConfig;
void ResetEngineConfig();

// Parses the configuration file's bytes; screen size fills a 0 x 0 client size. 0, or 1 after
// reporting invalid content (901020 size or switches, 901000 title).
int ParseEngineConfig(const std::vector<uint8_t>& image, int32_t screen_width,
                      int32_t screen_height, EngineConfig* config);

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
};

extern CpuFrame gFrame;

// (Re)allocates the frame buffer for gFrame's size. Returns -1 after reporting: a width above the
// image limit (message box and 100010) or no memory (104030), both fatal.
int AllocFrameBuffer();
void FreeFrameBuffer();
// Frees the buffer and forgets the frame's size and offsets.
void ResetCpuFrame();

}  // namespace qv
