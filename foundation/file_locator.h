// The file locator: every data file the engine reads is found by name in four sources, tried in a
// fixed order: the in-memory file cache, the files handed over by the script compiler, loose files
// on disk (relative to the current folder), and the pack files. When game data is appended to the
// executable, packs come before loose files, so the shipped data cannot be overridden by files
// lying beside the program. A reader chosen by the source then delivers a fresh heap buffer.
// Each source keeps its lookup and its reader in a file of its own: file_cache, compiler_files,
// disk_files, and pack_index with pack_entry_reader (whose damaged data pack_repair mends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/compiler_files.h"
#include "foundation/file_cache.h"

namespace qv {

enum class DataSource : uint8_t { kNone = 0, kDisk = 1, kPack = 2, kCompiler = 3, kCache = 4 };

// FileTypeCode.
enum FileType : uint8_t {
  kTypeUnknown = 0,
  kTypeBmp = 1,
  kTypePng = 2,
  kTypeJpg = 3,
  kTypeGif = 4,
  kTypeWav = 5,
  kTypeOgg = 6,
  kTypePsd = 7,
  kTypeQcg = 8,
  kTypePsb = 9,
};

struct FileLocator {
  std::vector<uint8_t> data;  // filled by a reader; owned by the caller
  DataSource source = DataSource::kNone;
  uint8_t type = 0;
  uint32_t index_position = 0;
  uint32_t pack = 0;
  uint64_t entry_fields_position = 0;
  uint32_t compiler_index = 0;
  uint32_t cache_group = 0;
  uint32_t cache_entry = 0;
  bool read_ahead = false;  // data holds the file already (start-up's read-ahead found it)
};

// Image and sound extension orders from the engine configuration (code bytes).
struct ExtensionOrders {
  uint8_t image[5] = {1, 2, 3, 4, 5};
  uint8_t sound[2] = {1, 2};
};
extern ExtensionOrders gExtensionOrders;

// Empties the file cache and the compiler's files and restores the default extension orders.
void ResetFileLocator();

uint8_t FileTypeFromExt(const std::string& name);

// The source that has the name: 1-4, or 0 when none has it. During start-up a lookup without the
// type may be answered by the read-ahead (file_read_ahead.h), the file then read already.
int LocateResource(FileLocator* locator, const std::string& name, bool want_type);

// Resource kinds of ResolveResourceFile.
inline constexpr uint8_t kResourcePicture = 0;
inline constexpr uint8_t kResourceSound = 1;
inline constexpr uint8_t kResourceAnyFile = 9;

// Turns a script's resource name into a file: normalised, lower case, '\' separators, with the
// configured extensions tried for pictures and sounds. 0 found, 1 not found, -1 failure.
int ResolveResourceFile(FileLocator* locator, std::string* file_name, const std::string& resource,
                        uint8_t kind);

// The readers, one per source, each filling locator->data with a fresh buffer: 0, or a negative
// value after reporting (-3 cannot read or no memory, -2 damaged pack data). DataReadCache and
// DataReadCompilerFile are declared with their sources.
int DataReadPlainFile(FileLocator* locator, const std::string& name);
int DataReadPackEntry(FileLocator* locator, const std::string& name);

// Reads the located file with the reader of its source. 0, or a negative value after reporting.
int ReadLocatedFile(FileLocator* locator, const std::string& name);

// True when any source has the name.
bool DataFileExists(const std::string& name);

// Finds and reads a data file in one go, reporting 104060 when no source has it. 0 or negative.
int LoadDataFile(const std::string& name, std::vector<uint8_t>* out);

}  // namespace qv
