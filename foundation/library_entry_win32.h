// An entry of a library loaded at run time, as the caller's own function type.
#pragma once

#include <windows.h>

namespace qv {

// Stores the entry NAME of MODULE into *out (null when the library lacks it); true when found.
template <typename Fn>
bool LookUpEntry(HMODULE module, const char* name, Fn* out) {
  *out = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return *out != nullptr;
}

}  // namespace qv
