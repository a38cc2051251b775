// Native twin of the file verbs: '\' in engine paths becomes '/'.
#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/file_io.h"
#include "foundation/sjis_text.h"

namespace qv {

NullFileFaults gNullFileFaults;

namespace {

// A file for writing whose writes or close fail as gNullFileFaults says; it writes through to the
// real file otherwise. A failed write returns 0 with errno set, never a negative count: the C
// library takes that as a byte count and copies past the caller's buffer.
ssize_t FaultyWrite(void* cookie, const char* bytes, size_t size) {
  if (gNullFileFaults.fail_write) {
    errno = EIO;
    return 0;
  }
  return static_cast<ssize_t>(std::fwrite(bytes, 1, size, static_cast<FILE*>(cookie)));
}
int FaultyClose(void* cookie) {
  const int closed = std::fclose(static_cast<FILE*>(cookie));
  return gNullFileFaults.fail_close ? EOF : closed;
}
FILE* OpenFaulty(FILE* file) {
  if (!file) return nullptr;
  cookie_io_functions_t functions = {nullptr, FaultyWrite, nullptr, FaultyClose};
  FILE* faulty = fopencookie(file, "wb", functions);
  if (!faulty) std::fclose(file);
  return faulty;
}

// The second byte of a double-byte character may be '\' ('ソ' is 0x83 0x5C) and stays.
std::string NativePath(std::string path) {
  ReplaceCharSjis(&path, '\\', '/');
  return path;
}
}  // namespace

FILE* OpenFile(const std::string& path, const char* mode) {
  FILE* file = std::fopen(NativePath(path).c_str(), mode);
  const bool faulty = gNullFileFaults.fail_write || gNullFileFaults.fail_close;
  return faulty && std::strchr(mode, 'w') ? OpenFaulty(file) : file;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ListFolder(const std::string& folder,
                const std::function<void(const std::string& name, bool is_folder)>& visit) {
  std::string native = NativePath(folder);
  DIR* dir = opendir(native.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    bool is_folder = stat((native + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    visit(name, is_folder);
  }
  closedir(dir);
  return true;
}

int SeekFile(FILE* file, uint64_t position) {
  return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0 ? 0 : -1;
}

int64_t TellFile(FILE* file) { return ftello(file); }

int SeekFileToEnd(FILE* file) { return fseeko(file, 0, SEEK_END) == 0 ? 0 : -1; }

// POSIX rename replaces the target in one step.
int RenameReplacing(const std::string& from, const std::string& to) {
  if (gNullFileFaults.fail_rename) return -1;
  return std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0 ? 0 : -1;
}

int RemoveFile(const std::string& path) {
  return std::remove(NativePath(path).c_str()) == 0 ? 0 : -1;
}

int CreateFolder(const std::string& path) {
  std::string native = NativePath(path);
  struct stat info;
  if (mkdir(native.c_str(), 0755) == 0) return 0;
  return stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : -1;
}

int RemoveFolder(const std::string& path) { return rmdir(NativePath(path).c_str()) == 0 ? 0 : -1; }

DiskEntry FindDiskEntry(const std::string& path) {
  DiskEntry entry;
  struct stat info;
  if (path.find_first_of("*?") != std::string::npos || stat(NativePath(path).c_str(), &info) != 0)
    return entry;
  entry.exists = true;
  entry.is_folder = S_ISDIR(info.st_mode);
  entry.size = entry.is_folder ? 0 : static_cast<uint64_t>(info.st_size);
  return entry;
}

}  // namespace qv
