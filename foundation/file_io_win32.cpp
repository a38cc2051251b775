/*
 * Carries out the file verbs with Win32 and 64-bit C library calls, handing the engine's paths on
 * unchanged because they use '\' already. Most functions turn a Windows success flag into the 0 or
 * -1 that the portable callers test. They share no state, and the searches close their handles
 * before returning.
 */
#include <windows.h>

#include "foundation/file_io.h"

namespace qv {

FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ListFolder(const std::string& folder,
                const std::function<void(const std::string& name, bool is_folder)>& visit) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    std::string name = found.cFileName;
    // continue in a do-while goes to the condition, so the search still moves on past "." and
    // "..".
    if (name == "." || name == "..") continue;
    visit(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return true;
}

int SeekFile(FILE* file, uint64_t position) {
  return _fseeki64(file, static_cast<int64_t>(position), SEEK_SET) == 0 ? 0 : -1;
}

int64_t TellFile(FILE* file) { return _ftelli64(file); }

int SeekFileToEnd(FILE* file) { return _fseeki64(file, 0, SEEK_END) == 0 ? 0 : -1; }

// The C library's rename will not replace an existing file on Windows; MoveFileEx does, without a
// moment in which neither file has the name.
int RenameReplacing(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

int RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) ? 0 : -1; }

int CreateFolder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return 0;
  // CreateDirectoryA also fails when the name exists, so a folder already there counts as success,
  // while a file of that name gives -1. INVALID_FILE_ATTRIBUTES has every bit set, the folder bit
  // too, and must be ruled out first.
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : -1;
}

int RemoveFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) ? 0 : -1; }

DiskEntry FindDiskEntry(const std::string& path) {
  DiskEntry entry;
  if (path.find_first_of("*?") != std::string::npos) return entry;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entry;
  // The search has copied its result into found, so the handle can be closed before the fields are
  // read.
  FindClose(search);
  entry.exists = true;
  entry.is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32. High
  // 1 and low 5 give 4294967301.
  entry.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  return entry;
}

}  // namespace qv
