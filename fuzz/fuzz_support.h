// What the fuzz targets share: reports that go to a log nobody reads (damaged inputs, nearly all
// of them, would flood the output), a data folder of the run to write files into, and one input
// cut into several files.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/appended_data.h"
#include "foundation/byte_reader.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/headless_log.h"
#include "foundation/pack_index.h"
#include "foundation/startup.h"

namespace qv::fuzz {

// Sends error dialogs and message boxes to /dev/null, once per run.
inline void QuietReports() {
  static const bool quiet = (SetHeadlessLogPathForTest("/dev/null"), true);
  (void)quiet;
}

// The data folder of this run, made on first use and made the current folder (the engine finds
// its files relative to it); removed with everything in it when the program ends.
class ScratchFolder {
 public:
  static const std::string& Path() {
    static const ScratchFolder folder;
    return folder.path_;
  }
  // Empties the folder for the next input.
  static void Clear() {
    for (const auto& entry : std::filesystem::directory_iterator(Path()))
      std::filesystem::remove_all(entry.path());
  }

 private:
  ScratchFolder() {
    char pattern[] = "/tmp/qvfuzz.XXXXXX";
    if (!mkdtemp(pattern)) abort();
    path_ = pattern;
    if (chdir(path_.c_str()) != 0) abort();
  }
  ~ScratchFolder() {
    if (chdir("/") == 0) std::filesystem::remove_all(path_);
  }
  std::string path_;
};

// Writes bytes to a file below the scratch folder ('/' separated), making its folders.
inline void WriteScratchFile(const std::string& relative, std::string_view bytes) {
  std::filesystem::path path = std::filesystem::path(ScratchFolder::Path()) / relative;
  std::filesystem::create_directories(path.parent_path());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// Makes the input the only pack of the data folder, "data.qpf", and indexes it as start-up does:
// true when the index is accepted.
inline bool IndexOnePack(const uint8_t* data, size_t size) {
  static const bool ready = (QuietReports(), BuildPackNameTableAndScriptKey(&gDataKeys),
                             gPaths.data_folder = ScratchFolder::Path() + "\\", true);
  (void)ready;
  WriteScratchFile("data.qpf", std::string_view(reinterpret_cast<const char*>(data), size));
  ResetErrorReport();
  gStartup = StartupState();
  return BuildPackIndex() == 0;
}

// Several files in one input: pieces separated by this line (the dictionaries hold it).
inline constexpr std::string_view kFileSeparator = "\n@qvfile@\n";

inline std::vector<std::string_view> SplitFiles(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> pieces;
  for (size_t cut; (cut = rest.find(kFileSeparator)) != std::string_view::npos;) {
    pieces.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut + kFileSeparator.size());
  }
  pieces.push_back(rest);
  return pieces;
}

inline std::string JoinFiles(const std::vector<std::string>& pieces) {
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) joined += kFileSeparator;
    joined += pieces[i];
  }
  return joined;
}

// The engine's start-up check for data appended to its program, over a program image whose first
// four bytes stand in for the value of its "QV_RES" 201 resource (which the engine reads from its
// own program through the system): -1, 0 or 1 as ClassifyAppendedData.
inline int ClassifyProgram(std::string_view program, AppendedDataInfo* info) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(program.data());
  const uint32_t value = program.size() >= 4 ? LoadU32(bytes) : 0;
  const uint8_t* header =
      uint64_t{value} + kAppendedHeaderBytes <= program.size() ? bytes + value : nullptr;
  return ClassifyAppendedData(value, program.size(), header, info);
}

}  // namespace qv::fuzz
