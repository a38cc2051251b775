// Key paths and value bytes of registry reads: the portable half of system/registry.h.
#include "system/registry.h"

#include <cstring>

#include "foundation/sjis_text.h"

namespace qv {

namespace {

struct RootName {
  // The '\' keeps a bare root name, or a longer name that merely begins like one, from matching.
  std::string_view prefix;  // the name with its '\'
  RegistryRoot root;
};

constexpr RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT\\", RegistryRoot::kClassesRoot},
    {"HKEY_CURRENT_USER\\", RegistryRoot::kCurrentUser},
    {"HKEY_LOCAL_MACHINE\\", RegistryRoot::kLocalMachine},
    {"HKEY_USERS\\", RegistryRoot::kUsers},
    {"HKEY_PERFORMANCE_DATA\\", RegistryRoot::kPerformanceData},
    {"HKEY_CURRENT_CONFIG\\", RegistryRoot::kCurrentConfig},
    {"HKEY_DYN_DATA\\", RegistryRoot::kDynData},
};

}  // namespace

// Slashes become backslashes before the match: "HKEY_USERS/A/B" gives kUsers and "A\B". The match
// is case-sensitive, and *path is left as it was when no root fits.
bool ParseRegistryPath(std::string_view text, RegistryPath* path) {
  std::string key(text);
  ReplaceCharSjis(&key, '/', '\\');
  for (const RootName& name : kRootNames) {
    if (!std::string_view(key).starts_with(name.prefix)) continue;
    path->root = name.root;
    path->subkey = key.substr(name.prefix.size());
    return true;
  }
  return false;
}

// The view points into value.data, so it must not outlive the value or a change to it. Without a
// NUL the text ends at the smaller of the two sizes.
std::string_view RegistryValueText(const RegistryValue& value) {
  const size_t size = value.size < value.data.size() ? value.size : value.data.size();
  const void* nul = std::memchr(value.data.data(), '\0', size);
  return {value.data.data(), nul ? static_cast<const char*>(nul) - value.data.data() : size};
}

// Other types and values too short for their type give 0, the same as a stored zero.
int64_t RegistryValueNumber(const RegistryValue& value) {
  const auto byte = [&value](size_t i) {
    // Through uint8_t first: a negative char would otherwise set all the higher bits.
    return static_cast<uint64_t>(static_cast<uint8_t>(value.data[i]));
  };
  uint64_t number = 0;
  switch (value.type) {
    case kRegistryTypeDword:
      if (value.size < 4) return 0;
      // Lowest byte first: 01 02 00 00 is 513. A DWORD is never negative: FF FF FF FF gives
      // 4294967295.
      for (size_t i = 0; i < 4; ++i) number |= byte(i) << (8 * i);
      return static_cast<int64_t>(number);
    case kRegistryTypeDwordBigEndian:
      if (value.size < 4) return 0;
      for (size_t i = 0; i < 4; ++i) number = number << 8 | byte(i);
      return static_cast<int64_t>(number);
    case kRegistryTypeQword:
      if (value.size < 8) return 0;
      for (size_t i = 0; i < 8; ++i) number |= byte(i) << (8 * i);
      return static_cast<int64_t>(number);
    default:
      return 0;
  }
}

}  // namespace qv
