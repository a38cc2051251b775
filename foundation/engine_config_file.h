// The game's engine configuration file "qvbin\qvcfg.qbn": its layout, its reader and its writer.
// Our script writer makes it from the project file and the engine reads it at start-up; both go
// through the names below, so the two cannot place a field differently.
//
// A fixed header of 78 bytes, then the title. Integers are little-endian; each switch has a word
// of its own of which only the low byte counts. The first 16 bytes are the header every data file
// of the game starts with (a magic and the data version); the engine does not examine them.
#pragma once

#include <cstddef>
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
inline constexpr char kEngineConfigMagic[4] = {'Q', 'V', 'C', 'F'};

// Offsets of the fields.
inline constexpr size_t kConfigMagic = 0;
inline constexpr size_t kConfigVersion = 4;
inline constexpr size_t kConfigClientWidth = 16;   // i32; 0 with a height of 0: the screen's size
inline constexpr size_t kConfigClientHeight = 20;  // i32
inline constexpr size_t kConfigShowAfterFirstFrame = 24;
inline constexpr size_t kConfigImageExtOrder = 28;  // 8 bytes, the first 5 used
inline constexpr size_t kConfigSoundExtOrder = 36;  // 4 bytes, the first 2 used
inline constexpr size_t kConfigEngineThread = 40;   // i32, 0 or 1
inline constexpr size_t kConfigDebugMode = 44;
inline constexpr size_t kConfigSoundSwitch = 48;
inline constexpr size_t kConfigResizable = 52;
inline constexpr size_t kConfigFramed = 56;
inline constexpr size_t kConfigTitleLength = 76;        // u16
inline constexpr size_t kEngineConfigHeaderBytes = 78;  // the title follows, not terminated
inline constexpr size_t kImageExtOrderBytes = 5;
inline constexpr size_t kSoundExtOrderBytes = 2;
// A longer title is refused with error 901000.
inline constexpr size_t kMaxTitleBytes = 128;

// Parses the configuration file's bytes; screen size fills a 0 x 0 client size. 0, or 1 after
// reporting invalid content (901020 size or switches, 901000 title).
int ParseEngineConfig(const std::vector<uint8_t>& image, int32_t screen_width,
                      int32_t screen_height, EngineConfig* config);

// The file for a configuration, headed by the version of the game's data files.
std::vector<uint8_t> WriteEngineConfig(const EngineConfig& config, uint32_t data_version);

}  // namespace qv
