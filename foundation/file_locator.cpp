#include "foundation/file_locator.h"

#include <cstdio>
#include <new>

#include <zlib.h>

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/object_tree.h"
#include "foundation/pack_index.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"

namespace qv {

FileCache gFileCache;
std::vector<CompilerFile> gCompilerFiles;
ExtensionOrders gExtensionOrders;

namespace {

// zlib cannot expand data more than about 1032 times; a larger claimed size is damage, and
// refusing it keeps a damaged entry from asking for gigabytes.
constexpr uint64_t kMaxInflateRatio = 1032;

int FindInFileCache(FileLocator* locator, const std::string& name) {
  for (uint32_t group = 0; group < kFileCacheGroups; ++group) {
    const auto& entries = gFileCache.groups[group];
    for (uint32_t i = 0; i < entries.size(); ++i) {
      if (!EqualsNoCase(entries[i].name, name)) continue;
      locator->source = DataSource::kCache;
      locator->cache_group = group;
      locator->cache_entry = i;
      locator->type = static_cast<uint8_t>(entries[i].type_word & 0xFF);
      return 4;
    }
  }
  return 0;
}

int FindInCompilerFiles(FileLocator* locator, const std::string& name) {
  for (uint32_t i = 0; i < gCompilerFiles.size(); ++i) {
    if (!EqualsNoCase(gCompilerFiles[i].name, name)) continue;
    locator->source = DataSource::kCompiler;
    locator->compiler_index = i;
    return 3;
  }
  return 0;
}

int FindOnDisk(FileLocator* locator, const std::string& name, bool want_type) {
  if (!FileExists(name)) return 0;
  locator->source = DataSource::kDisk;
  if (want_type) locator->type = FileTypeFromExt(name);
  return 1;
}

bool AllocateFor(std::vector<uint8_t>* buffer, size_t size) {
  try {
    buffer->assign(size, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int ReadPlainFile(FileLocator* locator, const std::string& name) {
  std::FILE* file = OpenFile(name, "rb");
  if (!file) {
    ReportErrorF(kErrFileUnreadable, true, {name.c_str()});
    return -3;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  int64_t size = FileSize(file);
  bool read = size >= 0 && size <= UINT32_MAX;
  if (read && !AllocateFor(&locator->data, static_cast<size_t>(size))) {
    std::fclose(file);
    ReportErrorF(kErrFileNoMemory, true, {name.c_str()});
    return -3;
  }
  read = read && std::fread(locator->data.data(), 1, locator->data.size(), file) == locator->data.size();
  std::fclose(file);
  if (!read) {
    // A file that shrinks while it is read delivers less than its length: not the file.
    ReportErrorF(kErrFileUnreadable, true, {name.c_str()});
    return -3;
  }
  return 0;
}

int CopyBuffer(FileLocator* locator, const std::vector<uint8_t>& source, const std::string& name) {
  if (!AllocateFor(&locator->data, source.size())) {
    ReportErrorF(kErrFileNoMemory, true, {name.c_str()});
    return -3;
  }
  std::copy(source.begin(), source.end(), locator->data.begin());
  return 0;
}

// Reads the repair trailer behind data that was just read (as much of it as the file holds).
std::vector<uint8_t> ReadTrailer(std::FILE* file, size_t data_size) {
  std::vector<uint8_t> trailer(RepairTrailerBytes(data_size));
  trailer.resize(std::fread(trailer.data(), 1, trailer.size(), file));
  return trailer;
}

int ReadPackEntry(FileLocator* locator, const std::string& name) {
  const std::string pack_name = gPackIndex.pack_names[locator->pack];
  std::FILE* file = OpenPack(locator->pack);
  if (!file) {
    ReportErrorF(kErrPackOpen, true, {pack_name.c_str()});
    return -3;
  }
  uint64_t base = gPackIndex.pack_bases[locator->pack];
  int64_t file_size = FileSize(file);
  uint8_t fields[kPackEntryDataBytes];
  ByteReader reader(fields, 0);
  if (SeekFile(file, base + locator->entry_fields_position) == 0)
    reader = ByteReader(fields, std::fread(fields, 1, sizeof fields, file));
  PackEntryData entry = ReadPackEntryData(&reader);
  bool ok = !reader.failed;
  // The stored bytes must lie inside the pack; anything else is damage, not a size to allocate.
  ok = ok && file_size >= 0 && entry.data_offset <= static_cast<uint64_t>(file_size) - base &&
       entry.stored_size <= static_cast<uint64_t>(file_size) - base - entry.data_offset &&
       SeekFile(file, base + entry.data_offset) == 0;
  if (ok && entry.compression == kStored) ok = entry.stored_size == entry.size;
  if (ok && entry.compression == kZlib)
    ok = entry.size <= static_cast<uint64_t>(entry.stored_size) * kMaxInflateRatio + 64;
  if (!ok) {
    std::fclose(file);
    ReportErrorF(kErrPackEntryDamaged, true, {pack_name.c_str(), name.c_str()});
    return -2;
  }
  if (entry.compression != kStored && entry.compression != kZlib) {
    std::fclose(file);
    ReportErrorF(kErrPackOpen, true, {pack_name.c_str()});
    return -3;
  }
  if (!AllocateFor(&locator->data, entry.size)) {
    std::fclose(file);
    ReportErrorF(kErrFileNoMemory, true, {name.c_str()});
    return -3;
  }

  int result = 0;
  if (entry.compression == kStored) {
    bool read = std::fread(locator->data.data(), 1, entry.size, file) == entry.size;
    std::vector<uint8_t> trailer = read ? ReadTrailer(file, entry.size) : std::vector<uint8_t>();
    if (!read || RepairBlocks(locator->data.data(), entry.size, entry.check_hash, trailer.data(),
                              trailer.size()) < 0) {
      ReportErrorF(kErrPackEntryDamaged, true, {pack_name.c_str(), name.c_str()});
      result = -2;
    }
  } else {
    std::vector<uint8_t> stored;
    if (!AllocateFor(&stored, entry.stored_size)) {
      std::fclose(file);
      ReportErrorF(kErrFileNoMemory, true, {name.c_str()});
      return -3;
    }
    bool read = std::fread(stored.data(), 1, stored.size(), file) == stored.size();
    bool repaired = false;
    for (;;) {
      uLongf length = entry.size;
      int z = read ? uncompress(locator->data.data(), &length, stored.data(), stored.size())
                   : Z_DATA_ERROR;
      if (z == Z_OK && length == entry.size) break;
      if (z == Z_DATA_ERROR || (z == Z_OK && length != entry.size)) {
        // One repair from the trailer, then give up.
        std::vector<uint8_t> trailer = read && !repaired ? ReadTrailer(file, stored.size())
                                                         : std::vector<uint8_t>();
        if (!repaired && read &&
            RepairBlocks(stored.data(), stored.size(), entry.check_hash, trailer.data(),
                         trailer.size()) == 1) {
          repaired = true;
          continue;
        }
        ReportErrorF(kErrPackEntryDamaged, true, {pack_name.c_str(), name.c_str()});
      } else if (z == Z_BUF_ERROR) {
        ReportErrorF(kErrInflateBuffer, true, {name.c_str()});
      } else {
        ReportErrorF(kErrInflateNoMemory, true, {name.c_str()});
      }
      result = -2;
      break;
    }
  }
  std::fclose(file);
  return result;
}

}  // namespace

uint8_t FileTypeFromExt(const std::string& name) {
  static constexpr std::pair<const char*, uint8_t> kTypes[] = {
      {".bmp", kTypeBmp}, {".png", kTypePng}, {".jpg", kTypeJpg}, {".gif", kTypeGif},
      {".psd", kTypePsd}, {".qcg", kTypeQcg}, {".psb", kTypePsb}, {".wav", kTypeWav},
      {".ogg", kTypeOgg},
  };
  for (const auto& [ext, type] : kTypes)
    if (EndsWithNoCase(name, ext)) return type;
  return kTypeUnknown;
}

int LocateResource(FileLocator* locator, const std::string& name, bool want_type) {
  locator->source = DataSource::kNone;
  locator->type = 0;
  if (int found = FindInFileCache(locator, name)) return found;
  if (int found = FindInCompilerFiles(locator, name)) return found;
  if (gStartup.appended_data_present) {
    if (int found = FindInPackIndex(locator, name)) return found;
    return FindOnDisk(locator, name, want_type);
  }
  if (int found = FindOnDisk(locator, name, want_type)) return found;
  return FindInPackIndex(locator, name);
}

int ResolveResourceFile(FileLocator* locator, std::string* file_name, const std::string& resource,
                        uint8_t kind) {
  if (kind != kResourcePicture && kind != kResourceSound && kind != kResourceAnyFile) return -1;
  std::string name = resource;
  ReplaceCharSjis(&name, '\\', '/');
  std::string normalised;
  if (ResolveObjectPath(&normalised, name, "", true) < 0) return -1;
  ToLowerPath(&normalised);
  ReplaceCharSjis(&normalised, '/', '\\');

  auto try_name = [&](const std::string& candidate) {
    *file_name = candidate;
    return LocateResource(locator, candidate, true);
  };
  if (kind == kResourceAnyFile) {
    int found = try_name(normalised);
    return found > 0 ? 0 : found < 0 ? -1 : 1;
  }
  // Extension codes of the configured orders (index 0 unused), and the names given whole.
  static constexpr const char* kPictureExts[] = {nullptr, ".png", ".bmp", ".jpg", ".gif", ".psb"};
  static constexpr const char* kSoundExts[] = {nullptr, ".ogg", ".wav"};
  bool picture = kind == kResourcePicture;
  const char* const* known = picture ? kPictureExts + 1 : kSoundExts + 1;
  for (int i = 0; i < (picture ? 5 : 2); ++i) {
    if (EndsWithNoCase(normalised, known[i])) {
      int found = try_name(normalised);
      return found > 0 ? 0 : found < 0 ? -1 : 1;
    }
  }
  const uint8_t* codes = picture ? gExtensionOrders.image : gExtensionOrders.sound;
  int count = picture ? 5 : 2;
  *file_name = normalised;
  for (int i = 0; i < count; ++i) {
    uint8_t code = codes[i];
    if (code < 1 || code > count) continue;
    int found = try_name(normalised + (picture ? kPictureExts[code] : kSoundExts[code]));
    if (found > 0) return 0;
    if (found < 0) return -1;
  }
  return 1;
}

int ReadLocatedFile(FileLocator* locator, const std::string& name) {
  switch (locator->source) {
    case DataSource::kDisk: return ReadPlainFile(locator, name);
    case DataSource::kPack: return ReadPackEntry(locator, name);
    case DataSource::kCompiler:
      return CopyBuffer(locator, gCompilerFiles[locator->compiler_index].data, name);
    case DataSource::kCache:
      return CopyBuffer(locator, gFileCache.groups[locator->cache_group][locator->cache_entry].data, name);
    case DataSource::kNone: break;
  }
  return -1;
}

bool DataFileExists(const std::string& name) {
  FileLocator locator;
  return LocateResource(&locator, name, false) > 0;
}

int LoadDataFile(const std::string& name, std::vector<uint8_t>* out) {
  FileLocator locator;
  int found = LocateResource(&locator, name, false);
  if (found == 0) {
    ReportErrorF(kErrFileMissing, true, {name.c_str()});
    return -1;
  }
  if (found < 0) {
    ReportErrorF(kErrPackOpen, true, {name.c_str()});
    return -1;
  }
  if (ReadLocatedFile(&locator, name) != 0) return -1;
  *out = std::move(locator.data);
  return 0;
}

}  // namespace qv
