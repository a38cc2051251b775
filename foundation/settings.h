// The settings files written by the settings tool into the data folder.
//
// "\qvcfg.dat" and "\qvsfs.dat" are 32 little-endian u32 words each. A missing file leaves every
// switch at its default; a short file reads as zeros for the missing words, and those zeros apply.
// A word is applied only when it holds one of the values the engine knows; any other value leaves
// its switch at the default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

inline constexpr size_t kSettingsWords = 32;
inline constexpr const char* kEngineSettingsFile = "\\qvcfg.dat";
inline constexpr const char* kSaveLocationFile = "\\qvsfs.dat";

struct EngineSettings {
  uint8_t movie_backend = 1;  // 0 MCI, 1 DirectShow
  uint8_t use_sse = 1;
  uint8_t use_sse2 = 1;
  int32_t worker_max = 4;
  uint8_t display_mode_change = 1;  // 0 = full screen keeps the desktop's display mode
  uint8_t frame_scaling = 1;        // 0..3
  uint8_t screen_filter = 0;
  uint8_t smooth_scaling = 1;
  uint8_t gpu_mode_selected = 0;
  uint8_t gpu_layer_drawing = 0;
  uint8_t caption_double_click = 0;
  uint8_t script_switch = 0;  // readable by scripts
  uint8_t skip_hardware_vertex = 0;
  uint8_t texture_16bit = 0;
  uint8_t texture_dither = 1;
  uint8_t disable_composition = 0;
  int32_t tile_max_width = 0;  // 0 = only the device's limit
  int32_t tile_max_height = 0;
  // Sampler filters of GPU layer drawing: -1 none, 0 point, 1 linear, 2 anisotropic.
  int8_t layer_mag_filter = 1;
  int8_t layer_min_filter = 1;
  int8_t layer_mip_filter = 0;
  uint32_t save_location = 0;  // word 21 of the save-location file
  std::string save_folder = "save\\";
};

extern EngineSettings gSettings;
void ResetSettings();

// Applies the words of an engine settings file (file_present false: defaults only).
void ApplyEngineSettings(const uint32_t* words, bool file_present, EngineSettings* settings);
// Builds the save folder from word 21 of the save-location file.
void ApplySaveLocation(uint32_t code, const std::string& appdata_folder,
                       const std::string& documents_folder, EngineSettings* settings);

// Reads a settings file of 32 words into a zeroed array; false when it cannot be opened.
bool ReadSettingsWords(const std::string& path, uint32_t* words);

// Start-up steps: read the two files from the data folder. Never fail.
int LoadSettingsFile();
int SelectSaveFolder();

}  // namespace qv
