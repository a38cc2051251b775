// Registry reads through the Windows registry functions.
//
// The key is opened only to query values: asking for more (full access) is refused to a standard
// user under HKEY_LOCAL_MACHINE, though Wine allows it. The x86_64 build would otherwise read the
// 64-bit view of HKEY_LOCAL_MACHINE\Software, where a game's 32-bit installer never wrote; both
// builds therefore ask for the 32-bit view, which is what the i686 build sees anyway.
#include <windows.h>

#include "system/registry.h"

namespace qv {

namespace {

// The root keys in the order of RegistryRoot.
const HKEY kRootKeys[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,     HKEY_LOCAL_MACHINE,
                          HKEY_USERS,        HKEY_PERFORMANCE_DATA, HKEY_CURRENT_CONFIG,
                          HKEY_DYN_DATA};
static_assert(sizeof kRootKeys / sizeof kRootKeys[0] ==
              static_cast<size_t>(RegistryRoot::kDynData) + 1);

}  // namespace

void ResetRegistry() {}

int RegistryQueryValue(RegistryRoot root, const std::string& subkey, const char* name,
                       RegistryValue* value) {
  value->type = 0;
  value->size = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(kRootKeys[static_cast<size_t>(root)], subkey.c_str(), 0,
                    KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return -1;
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(value->data.size());
  // A value longer than the buffer answers ERROR_MORE_DATA and leaves the buffer undefined.
  const LONG status = RegQueryValueExA(key, name, nullptr, &type,
                                       reinterpret_cast<BYTE*>(value->data.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size > value->data.size()) return -1;
  value->type = type;
  value->size = size;
  return 0;
}

}  // namespace qv
