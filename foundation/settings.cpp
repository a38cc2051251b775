/*
 * Turns two small files of fixed words into gSettings. LoadSettingsFile applies the engine
 * switches and SelectSaveFolder picks the save folder; both find their file through gPaths, so the
 * paths must be filled in first.
 */
#include "foundation/settings.h"

#include <cstdio>
#include <cstring>

#include "foundation/file_io.h"
#include "foundation/startup.h"

namespace qv {

EngineSettings gSettings;

void ResetSettings() { gSettings = EngineSettings(); }

// An empty but present file is all zeros and changes much: SSE off, one worker, screen filter 3,
// dithering off.
void ApplyEngineSettings(const uint32_t* words, bool file_present, EngineSettings* s) {
  if (!file_present) return;
  if (words[0] <= 1) s->movie_backend = static_cast<uint8_t>(words[0]);
  if (words[2] <= 1) s->use_sse = static_cast<uint8_t>(words[2]);
  if (words[3] <= 1) s->use_sse2 = static_cast<uint8_t>(words[3]);
  // Zero means a single worker; any other value keeps the current maximum.
  if (words[4] == 0) s->worker_max = 1;
  // The word has the opposite sense to the field: 0 stores 1 and 1 stores 0.
  if (words[6] <= 1) s->display_mode_change = words[6] == 0 ? 1 : 0;
  static constexpr uint8_t kScaling[] = {1, 2, 3, 0};
  if (words[7] <= 3) s->frame_scaling = kScaling[words[7]];
  // The filter is 3 minus the word. Choices 0 and 1 select GPU mode but leave gpu_layer_drawing as
  // it was; 2 and 3 clear both.
  switch (words[8]) {
    case 0:
      s->screen_filter = 3;
      s->smooth_scaling = 1;
      s->gpu_mode_selected = 1;
      break;
    case 1:
      s->screen_filter = 2;
      s->smooth_scaling = 1;
      s->gpu_mode_selected = 1;
      break;
    case 2:
      s->screen_filter = 1;
      s->smooth_scaling = 1;
      s->gpu_mode_selected = 0;
      s->gpu_layer_drawing = 0;
      break;
    case 3:
      s->screen_filter = 0;
      s->smooth_scaling = 0;
      s->gpu_mode_selected = 0;
      s->gpu_layer_drawing = 0;
      break;
    default:
      break;
  }
  if (words[9] <= 1) s->caption_double_click = static_cast<uint8_t>(words[9]);
  if (words[10] <= 1) s->script_switch = static_cast<uint8_t>(words[10]);
  if (words[12] <= 1) s->skip_hardware_vertex = static_cast<uint8_t>(words[12]);
  if (words[13] <= 1) s->texture_16bit = static_cast<uint8_t>(words[13]);
  if (words[14] <= 1) s->texture_dither = static_cast<uint8_t>(words[14]);
  if (words[22] <= 1) s->disable_composition = static_cast<uint8_t>(words[22]);
  // Only a present settings file limits the texture tiles.
  s->tile_max_width = 512;
  s->tile_max_height = 256;
}

// The folders must come without a closing backslash, because the suffix starts with one. With
// documents in "D:\Docs", code 3 gives "D:\Docs\My Games\MySoftware_SaveData\MyGame\save\". An
// unknown code is still stored in save_location but uses the relative folder.
void ApplySaveLocation(uint32_t code, const std::string& appdata_folder,
                       const std::string& documents_folder, EngineSettings* settings) {
  settings->save_location = code;
  const std::string suffix = "\\MySoftware_SaveData\\MyGame\\save\\";
  switch (code) {
    case 1:
      settings->save_folder = appdata_folder + suffix;
      break;
    case 2:
      settings->save_folder = documents_folder + suffix;
      break;
    case 3:
      settings->save_folder = documents_folder + "\\My Games" + suffix;
      break;
    default:
      settings->save_folder = "save\\";
      break;
  }
}

bool ReadSettingsWords(const std::string& path, uint32_t* words) {
  // Cleared before the open, so the caller has usable zeros even when false is returned.
  std::memset(words, 0, kSettingsWords * 4);
  OwnedFile file = OpenOwnedFile(path, "rb");
  if (!file) return false;
  uint8_t bytes[kSettingsWords * 4] = {};
  // The count read is not needed: bytes past the end of a short file stay zero.
  std::fread(bytes, 1, sizeof bytes, file.get());
  file.reset();
  for (size_t i = 0; i < kSettingsWords; ++i)
    words[i] = bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) |
               (static_cast<uint32_t>(bytes[4 * i + 3]) << 24);
  return true;
}

namespace {
// The data folder ends with '\' and the file names begin with one; join them with a single one.
std::string DataFolderFile(const char* name) {
  std::string path = gPaths.data_folder;
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path + name;
}
}  // namespace

int LoadSettingsFile() {
  uint32_t words[kSettingsWords];
  bool present = ReadSettingsWords(DataFolderFile(kEngineSettingsFile), words);
  ApplyEngineSettings(words, present, &gSettings);
  // WorkerCountFor's limit is passed on through gSystemCaps, so a later ResetStartupState discards
  // this copy.
  gSystemCaps.worker_max = gSettings.worker_max;
  return 0;
}

int SelectSaveFolder() {
  uint32_t words[kSettingsWords];
  // The result can be ignored: without the file word 21 is zero, which selects "save\".
  ReadSettingsWords(DataFolderFile(kSaveLocationFile), words);
  ApplySaveLocation(words[21], gPaths.appdata_folder, gPaths.documents_folder, &gSettings);
  return 0;
}

}  // namespace qv
