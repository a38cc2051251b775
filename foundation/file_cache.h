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
  uint64_t group_bytes[kFileCacheGroups] = {};  // the data sizes of each group's entries, summed
};
extern FileCache gFileCache;

// The first entry with the name, in group and entry order: 4 with the locator filled, or 0.
int FindInFileCache(FileLocator* locator, const std::string& name);

// Puts the file a script names into group 0..3 (kind: kResourcePicture or kResourceSound, resolved
// as those are). A name the group holds already moves to the group's end without being read again;
// a full group drops its oldest entry. A name no source has changes nothing. 0, or -1 when the
// lookup or the read fails (after reporting). Changes are made under the EngineLock, since the
// sound thread reads files through the cache.
int FileCacheAdd(uint32_t group, const std::string& name, uint8_t kind);

// Takes entry `index` out of the group and returns it; the later entries move one place forward.
FileCacheEntry FileCacheRemoveAt(uint32_t group, uint32_t index);

// Copies the located entry's bytes into locator->data. 0, or -3 after reporting 104030.
int DataReadCache(FileLocator* locator, const std::string& name);

}  // namespace qv
