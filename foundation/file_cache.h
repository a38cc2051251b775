// The file cache: files a script asked the engine to keep in memory (the file command), the first
// of the four data sources, so a cached name wins over the same name anywhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct FileLocator;

// Four groups of at most 512 files each; the scripts number the groups 1 to 4.
inline constexpr int kFileCacheGroups = 4;
inline constexpr int kFileCacheEntries = 512;
struct FileCacheEntry {
  std::string name;
  uint32_t type_word = 0;  // low byte: FileTypeCode
  std::vector<uint8_t> data;
};
struct FileCache {
  std::vector<FileCacheEntry> groups[kFileCacheGroups];
};
extern FileCache gFileCache;

// The first entry with the name, in group and entry order: 4 with the locator filled, or 0.
int FindInFileCache(FileLocator* locator, const std::string& name);

// Copies the located entry's bytes into locator->data. 0, or -3 after reporting 104030.
int DataReadCache(FileLocator* locator, const std::string& name);

}  // namespace qv
