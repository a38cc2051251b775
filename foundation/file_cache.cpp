/*
 * Keeps whole files in memory, by group, and answers lookups by name from them. FileCacheAdd finds
 * a file through the general locator, reads it and appends it to a group. FindInFileCache later
 * notes the group and index in a locator, and DataReadCache copies the bytes from that place.
 * Removing an entry shifts the later indexes, so a lookup and its read must not have a cache
 * change between them.
 */
#include "foundation/file_cache.h"

#include <mutex>

#include "foundation/engine_state.h"
#include "foundation/file_locator.h"
#include "foundation/file_locator_internal.h"
#include "foundation/sjis_text.h"

namespace qv {

FileCache gFileCache;

namespace {

// EqualsNoCase, compared from the end: cached names mostly share their folder and differ in the
// last characters, so a full group is passed over several times faster.
bool SameFileName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The index is tested before it is lowered: three-byte names compare bytes 2, 1, 0, and two
  // empty names are equal.
  for (size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i] && !EqualsNoCase(a.substr(i, 1), b.substr(i, 1))) return false;
  return true;
}

}  // namespace

int FindInFileCache(FileLocator* locator, const std::string& name) {
  for (uint32_t group = 0; group < kFileCacheGroups; ++group) {
    const auto& entries = gFileCache.groups[group];
    for (uint32_t i = 0; i < entries.size(); ++i) {
      if (!SameFileName(entries[i].name, name)) continue;
      locator->source = DataSource::kCache;
      locator->cache_group = group;
      locator->cache_entry = i;
      locator->type = static_cast<uint8_t>(entries[i].type_word & 0xFF);
      return 4;
    }
  }
  return 0;
}

FileCacheEntry FileCacheRemoveAt(uint32_t group, uint32_t index) {
  auto& entries = gFileCache.groups[group];
  FileCacheEntry entry = std::move(entries[index]);
  entries.erase(entries.begin() + index);
  gFileCache.group_bytes[group] -= entry.data.size();
  return entry;
}

int FileCacheAdd(uint32_t group, const std::string& name, uint8_t kind) {
  if (group >= kFileCacheGroups) return 0;
  FileLocator locator;
  std::string file;
  const int found = ResolveResourceFile(&locator, &file, name, kind);
  if (found != 0) return found < 0 ? -1 : 0;
  auto& entries = gFileCache.groups[group];
  // Only this thread changes the cache, so it may look and read without the lock.
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (!SameFileName(entries[i].name, file)) continue;
    std::lock_guard<std::mutex> guard(EngineLock);
    FileCacheEntry entry = FileCacheRemoveAt(group, i);
    // FileCacheRemoveAt took the size off the group's sum, so a move has to put it back.
    gFileCache.group_bytes[group] += entry.data.size();
    entries.push_back(std::move(entry));
    return 0;
  }
  // Reading comes before locking, so a slow read does not hold up a thread that waits for the
  // EngineLock.
  if (ReadLocatedFile(&locator, file) != 0) return -1;
  std::lock_guard<std::mutex> guard(EngineLock);
  // A 513th file pushes out index 0, the oldest, since new and moved entries go to the end.
  if (entries.size() >= kFileCacheEntries) FileCacheRemoveAt(group, 0);
  gFileCache.group_bytes[group] += locator.data.size();
  entries.push_back({file, locator.type, std::move(locator.data)});
  return 0;
}

int DataReadCache(FileLocator* locator, const std::string& name) {
  return CopyIntoLocator(locator,
                         gFileCache.groups[locator->cache_group][locator->cache_entry].data, name);
}

}  // namespace qv
