// Replays fuzzer inputs (files, or every file in the folders given) through a fuzz target in the
// ordinary test run, so every input that once crashed stays fixed.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (qv::ReadWholeFile(path, &bytes) != 0) return 0;
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    struct stat info;
    if (stat(argv[i], &info) != 0) continue;
    if (!S_ISDIR(info.st_mode)) {
      count += RunFile(argv[i]);
      continue;
    }
    DIR* dir = opendir(argv[i]);
    while (dirent* entry = dir ? readdir(dir) : nullptr)
      if (entry->d_name[0] != '.') count += RunFile(std::string(argv[i]) + "/" + entry->d_name);
    if (dir) closedir(dir);
  }
  std::printf("replayed %d inputs\n", count);
  return 0;
}
