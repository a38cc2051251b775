// Files for the portable core. Engine paths use '\' as on Windows; the headless twin maps them to
// '/' so the same code and data folders run natively in tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace qv {

FILE* OpenFile(const std::string& path, const char* mode);
// True for an existing file (not a folder).
bool FileExists(const std::string& path);
// Lists a folder's entries (without "." and ".."); false when the folder cannot be read.
bool ListFolder(const std::string& folder,
                const std::function<void(const std::string& name, bool is_folder)>& visit);
// 64-bit seek and tell.
int SeekFile(FILE* file, uint64_t position);
int64_t TellFile(FILE* file);
// Size of an open file, or -1.
int64_t FileSize(FILE* file);

}  // namespace qv
