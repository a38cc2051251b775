// Headless twin of the registry: the values tests put into an in-process table; every other key
// is missing.
#include "system/registry.h"

#include <algorithm>

#include "foundation/sjis_text.h"

namespace qv {

std::vector<HeadlessRegistryEntry> gHeadlessRegistry;

void ResetRegistry() { gHeadlessRegistry.clear(); }

int RegistryQueryValue(RegistryRoot root, const std::string& subkey, const char* name,
                       RegistryValue* value) {
  const std::string_view value_name = name ? name : "";
  for (const HeadlessRegistryEntry& entry : gHeadlessRegistry) {
    if (entry.root != root || !EqualsNoCase(entry.subkey, subkey) ||
        !EqualsNoCase(entry.name, value_name))
      continue;
    if (entry.data.size() > value->data.size()) return -1;
    value->type = entry.type;
    value->size = static_cast<uint32_t>(entry.data.size());
    std::copy(entry.data.begin(), entry.data.end(), value->data.begin());
    return 0;
  }
  return -1;
}

}  // namespace qv
