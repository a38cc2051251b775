// The DirectX version from the file versions of the system folder's libraries.
#include <windows.h>

#include <string>

#include "system/directx_version.h"

namespace qv {

namespace {

// The fixed file information's file version: 0, or -1 when the file has no version resource.
int GetDllFileVersion(const std::string& path, uint64_t* version) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return -1;
  std::string data(size, '\0');
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return -1;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO))
    return -1;
  *version = (uint64_t{info->dwFileVersionMS} << 32) | info->dwFileVersionLS;
  return 0;
}

}  // namespace

int GetDirectXVersion(uint32_t* major, uint32_t* minor, char* letter) {
  *major = 0;
  *minor = 0;
  *letter = ' ';
  char folder[MAX_PATH];
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return -1;
  const std::string system_folder(folder, length);
  DirectXVersion version;
  const bool found = JudgeDirectXVersion(
      [&](const char* name, uint64_t* out) {
        return GetDllFileVersion(system_folder + "\\" + name, out);
      },
      &version);
  *major = version.major;
  *minor = version.minor;
  *letter = version.letter;
  return found ? 1 : 0;
}

}  // namespace qv
