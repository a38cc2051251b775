// The settings files the settings tool writes beside the game, "qvcfg.dat" and "qvsfs.dat": any
// length and any words must leave every switch at a value the engine knows and a save folder it
// can use. The input holds the first file, then (after the file separator) the second; a file
// the input does not hold is missing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/settings.h"
#include "foundation/startup.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready =
      (qv::fuzz::QuietReports(), qv::gPaths.data_folder = qv::fuzz::ScratchFolder::Path() + "\\",
       qv::gPaths.appdata_folder = "C:\\Users\\player\\AppData\\Roaming",
       qv::gPaths.documents_folder = "C:\\Users\\player\\Documents", true);
  (void)ready;
  qv::fuzz::ScratchFolder::Clear();
  const std::vector<std::string_view> files = qv::fuzz::SplitFiles(data, size);
  qv::fuzz::WriteScratchFile("qvcfg.dat", files[0]);
  if (files.size() > 1) qv::fuzz::WriteScratchFile("qvsfs.dat", files[1]);
  qv::gSettings = qv::EngineSettings();
  qv::LoadSettingsFile();
  qv::SelectSaveFolder();
  if (qv::gSettings.frame_scaling > 3 || qv::gSettings.save_folder.empty()) __builtin_trap();
  return 0;
}
