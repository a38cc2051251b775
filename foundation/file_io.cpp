// The whole-file reader and the atomic writer, on top of the file verbs of either platform.
#include "foundation/file_io.h"

#include <cstdio>

namespace qv {

// Measures by seeking to the end, then puts the position back, so ReadWholeFile can read from
// where the file stood.
int64_t FileSize(FILE* file) {
  const int64_t here = TellFile(file);
  if (here < 0 || SeekFileToEnd(file) != 0) return -1;
  const int64_t size = TellFile(file);
  SeekFile(file, static_cast<uint64_t>(here));
  return size;
}

int ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, uint64_t max_size) {
  OwnedFile owned = OpenOwnedFile(path, "rb");
  FILE* file = owned.get();
  if (!file) return kFileCannotOpen;
  int64_t size = FileSize(file);
  int result = 0;
  // The failed size must be sorted out first: cast to unsigned, -1 would become the largest 64-bit
  // value.
  if (size < 0) {
    result = kFileIoFailed;
  } else if (static_cast<uint64_t>(size) > max_size || static_cast<uint64_t>(size) > SIZE_MAX) {
    result = kFileTooLarge;
  } else {
    bytes->resize(static_cast<size_t>(size));
    // An empty file succeeds without a read. After a short read the vector keeps its full size, so
    // callers must go by the result.
    if (!bytes->empty() && std::fread(bytes->data(), 1, bytes->size(), file) != bytes->size())
      result = kFileIoFailed;
  }
  return result;
}

int WriteFileAtomically(const std::string& path, const std::function<bool(FILE* file)>& write) {
  std::string temporary = path + kTemporarySuffix;
  FILE* file = OpenFile(temporary, "wb");
  if (!file) return kFileCannotOpen;
  bool written = write(file);
  // fclose stands first so that && cannot skip it: the file is closed after a failed write too,
  // and before the rename or removal below.
  written = std::fclose(file) == 0 && written;
  int result = !written                                ? kFileIoFailed
               : RenameReplacing(temporary, path) != 0 ? kFileNotRenamed
                                                       : 0;
  if (result != 0) RemoveFile(temporary);
  return result;
}

int WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteFileAtomically(path, [&](FILE* file) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  });
}

int CopyFileAtomically(const std::string& from, const std::string& to) {
  // The source is opened first, so a missing one fails before a temporary is created.
  OwnedFile source = OpenOwnedFile(from, "rb");
  if (!source) return kFileCannotOpen;
  return WriteFileAtomically(to, [&source](FILE* file) {
    char buffer[64 * 1024];
    size_t got;
    // A file of 150000 bytes goes through as 65536, 65536 and 18928.
    while ((got = std::fread(buffer, 1, sizeof buffer, source.get())) > 0)
      if (std::fwrite(buffer, 1, got, file) != got) return false;
    // fread gives 0 at the end and on an error alike; ferror tells them apart, so a broken read
    // does not pass as a complete copy.
    return std::ferror(source.get()) == 0;
  });
}

}  // namespace qv
