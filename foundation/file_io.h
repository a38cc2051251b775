// Files for the portable core. Engine paths use '\' as on Windows; the headless twin maps them to
// '/' so the same code and data folders run natively in tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

FILE* OpenFile(const std::string& path, const char* mode);
// A file closed when its owner goes out of scope, on every return path. Writers whose close result
// matters (it flushes the data) close by hand and check it.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<FILE, FileCloser>;
inline OwnedFile OpenOwnedFile(const std::string& path, const char* mode) {
  return OwnedFile(OpenFile(path, mode));
}
// True for an existing file (not a folder).
bool FileExists(const std::string& path);
// Lists a folder's entries (without "." and ".."); false when the folder cannot be read.
bool ListFolder(const std::string& folder,
                const std::function<void(const std::string& name, bool is_folder)>& visit);
// 64-bit seeks and tell; 0 or -1 for the seeks.
int SeekFile(FILE* file, uint64_t position);
int SeekFileToEnd(FILE* file);
int64_t TellFile(FILE* file);
// Size of an open file, or -1.
int64_t FileSize(FILE* file);
// Renames a file, replacing the file at `to` if there is one. 0 or -1.
int RenameReplacing(const std::string& from, const std::string& to);
// Deletes a file. 0 or -1.
int RemoveFile(const std::string& path);
// Creates one folder; 0 when it exists afterwards, -1 otherwise.
int CreateFolder(const std::string& path);
// Removes an empty folder. 0 or -1.
int RemoveFolder(const std::string& path);
// What a search on disk finds under the name: a folder, or a file and its size. A name holding a
// wildcard finds nothing (it would stand for whichever file came first).
struct DiskEntry {
  bool exists = false;
  bool is_folder = false;
  uint64_t size = 0;
};
DiskEntry FindDiskEntry(const std::string& path);

// Results of ReadWholeFile and WriteFileAtomically besides 0.
inline constexpr int kFileCannotOpen = -1;  // cannot open the file (or create the temporary)
inline constexpr int kFileTooLarge = -2;    // more bytes than the caller accepts
inline constexpr int kFileIoFailed = -3;    // reading or writing failed part-way
inline constexpr int kFileNotRenamed = -4;  // the finished temporary could not take the name

// Reads a whole file of at most `max_size` bytes.
int ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes,
                  uint64_t max_size = UINT64_MAX);

// Writes a file through a temporary one beside it (the name plus kTemporarySuffix, so the rename
// stays on one volume) and renames it into place only once it is complete: a failed write never
// leaves half a file, nor loses the file it was to replace. `write` fills the open temporary and
// returns false when it fails.
inline constexpr const char* kTemporarySuffix = ".tmp";
int WriteFileAtomically(const std::string& path, const std::function<bool(FILE* file)>& write);
int WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
// Copies a file over `to` through WriteFileAtomically. kFileCannotOpen also when `from` cannot be
// opened.
int CopyFileAtomically(const std::string& from, const std::string& to);

// Headless twin only: makes the file layer fail, so that tests can show what a failure costs. While
// set, a file opened for writing fails every write or its close, and every rename fails.
struct NullFileFaults {
  bool fail_write = false;
  bool fail_close = false;
  bool fail_rename = false;
};
extern NullFileFaults gNullFileFaults;

}  // namespace qv
