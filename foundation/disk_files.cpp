// Loose files on disk, relative to the current folder: the third data source (the fourth when
// game data is appended to the program).
#include <cstdio>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/file_locator.h"
#include "foundation/file_locator_internal.h"

namespace qv {

int FindOnDisk(FileLocator* locator, const std::string& name, bool want_type) {
  if (!FileExists(name)) return 0;
  locator->source = DataSource::kDisk;
  if (want_type) locator->type = FileTypeFromExt(name);
  return 1;
}

int DataReadPlainFile(FileLocator* locator, const std::string& name) {
  OwnedFile owned = OpenOwnedFile(name, "rb");
  std::FILE* file = owned.get();
  if (!file) {
    ReportErrorF(kErrFileUnreadable, true, {name.c_str()});
    return -3;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  int64_t size = FileSize(file);
  bool read = size >= 0 && size <= UINT32_MAX;
  if (read && !AllocateFileBuffer(&locator->data, static_cast<size_t>(size))) {
    ReportErrorF(kErrFileNoMemory, true, {name.c_str()});
    return -3;
  }
  read = read &&
         std::fread(locator->data.data(), 1, locator->data.size(), file) == locator->data.size();
  if (!read) {
    // A file that shrinks while it is read delivers less than its length: not the file.
    ReportErrorF(kErrFileUnreadable, true, {name.c_str()});
    return -3;
  }
  return 0;
}

}  // namespace qv
