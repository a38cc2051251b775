// Pack files from anywhere: the index reader and the entry reader must refuse any damage with a
// numbered error, never read past what the file holds.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/pack_index.h"
#include "foundation/startup.h"

namespace {

// The data folder of this run: made once, removed with its pack when the program ends.
struct DataFolder {
  std::string path;
  DataFolder() {
    char pattern[] = "/tmp/qvfuzz.XXXXXX";
    path = mkdtemp(pattern);
    if (chdir(path.c_str()) != 0) abort();
    qv::BuildPackNameTableAndScriptKey(&qv::gDataKeys);
    qv::gPaths.data_folder = path + "\\";
  }
  ~DataFolder() {
    std::remove((path + "/data.qpf").c_str());
    if (chdir("/") == 0) rmdir(path.c_str());
  }
};

const std::string& Folder() {
  static const DataFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = Folder() + "/data.qpf";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  qv::ResetErrorReport();
  qv::gStartup = qv::StartupState();
  if (qv::BuildPackIndex() == 0) {
    for (const std::string& name : qv::gPackIndex.names) {
      qv::FileLocator locator;
      if (qv::LocateResource(&locator, name, true) == 2) qv::ReadLocatedFile(&locator, name);
    }
  }
  qv::StopFlag = 0;
  return 0;
}
