// Registry values for scripts. A script names a key by a text: the name of one of seven root keys,
// a '\', then the subkey, where '/' may stand for '\'. ParseRegistryPath turns that text into the
// root and the subkey; RegistryQueryValue reads one value of at most kRegistryValueBytes, and the
// two readers below say what a script's variable gets of it.
//
// The Windows verb (registry_win32.cpp) opens the key only to query values, closes it on every
// path, and always reads the 32-bit view of the registry, so that the x86_64 and the i686 builds of
// a game see the same keys. The headless engine has no registry (registry_null.cpp): every key is
// missing there, unless a test puts values into its in-process table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class RegistryRoot : uint8_t {
  kClassesRoot,
  kCurrentUser,
  kLocalMachine,
  kUsers,
  kPerformanceData,
  kCurrentConfig,
  kDynData,
};

// A value is read into a buffer of this size; a longer one fails to read, as a missing one does.
inline constexpr size_t kRegistryValueBytes = 1024;

// Value types as the registry stores them (the system's numbers).
inline constexpr uint32_t kRegistryTypeText = 1;  // REG_SZ
inline constexpr uint32_t kRegistryTypeDword = 4;
inline constexpr uint32_t kRegistryTypeDwordBigEndian = 5;
inline constexpr uint32_t kRegistryTypeQword = 11;

struct RegistryPath {
  RegistryRoot root = RegistryRoot::kClassesRoot;
  std::string subkey;  // '\' separated
};

// Turns a script's key path into its root and subkey: every '/' outside a double-byte character
// becomes '\', then the text must start with a root's name and one '\' ("HKEY_CURRENT_USER\",
// compared byte for byte, so "hkey_current_user\" names no root). False when it does not.
bool ParseRegistryPath(std::string_view text, RegistryPath* path);

struct RegistryValue {
  uint32_t type = 0;
  uint32_t size = 0;  // bytes of data, at most kRegistryValueBytes
  std::array<char, kRegistryValueBytes> data{};
};

// Reads the value NAME (null: the key's default value) of the key. 0, or -1 when the key or the
// value is missing, may not be read, or is longer than kRegistryValueBytes.
int RegistryQueryValue(RegistryRoot root, const std::string& subkey, const char* name,
                       RegistryValue* value);

// What a text variable gets: the value's bytes up to the first NUL, never past its size (a value
// that fills the buffer need not end in a NUL).
std::string_view RegistryValueText(const RegistryValue& value);

// What a number variable gets: the number of a 32-bit or 64-bit value, 0 for any other type.
int64_t RegistryValueNumber(const RegistryValue& value);

// Headless twin only: the values its registry holds (none unless a test adds them). Keys and value
// names are found without regard to ASCII case, as the system's registry finds them.
struct HeadlessRegistryEntry {
  RegistryRoot root;
  std::string subkey;
  std::string name;  // empty: the key's default value
  uint32_t type;
  std::string data;
};
extern std::vector<HeadlessRegistryEntry> gHeadlessRegistry;

// Empties the headless twin's registry; the system's registry is not ours to clear.
void ResetRegistry();

}  // namespace qv
