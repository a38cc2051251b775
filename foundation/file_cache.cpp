#include "foundation/file_cache.h"

#include "foundation/file_locator.h"
#include "foundation/file_locator_internal.h"
#include "foundation/sjis_text.h"

namespace qv {

FileCache gFileCache;

int FindInFileCache(FileLocator* locator, const std::string& name) {
  for (uint32_t group = 0; group < kFileCacheGroups; ++group) {
    const auto& entries = gFileCache.groups[group];
    for (uint32_t i = 0; i < entries.size(); ++i) {
      if (!EqualsNoCase(entries[i].name, name)) continue;
      locator->source = DataSource::kCache;
      locator->cache_group = group;
      locator->cache_entry = i;
      locator->type = static_cast<uint8_t>(entries[i].type_word & 0xFF);
      return 4;
    }
  }
  return 0;
}

int DataReadCache(FileLocator* locator, const std::string& name) {
  return CopyIntoLocator(locator,
                         gFileCache.groups[locator->cache_group][locator->cache_entry].data, name);
}

}  // namespace qv
