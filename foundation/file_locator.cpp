/*
 * Finds a file by name in the engine's data sources and reads it from the one that answered.
 * LocateResource records the source and position in a FileLocator, and ReadLocatedFile picks the
 * reader from that record, so a lookup has to come before a read. ResolveResourceFile puts a
 * script's name into its final form and tries extensions on top of the same lookup. LoadDataFile
 * joins lookup and read for callers that know the full name.
 */
#include "foundation/file_locator.h"

#include <algorithm>
#include <new>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_locator_internal.h"
#include "foundation/file_read_ahead.h"
#include "foundation/object_tree.h"
#include "foundation/pack_index.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"

namespace qv {

ExtensionOrders gExtensionOrders;

void ResetFileLocator() {
  gFileCache = FileCache();
  gCompilerFileTable.clear();
  gExtensionOrders = ExtensionOrders();
}

bool AllocateFileBuffer(std::vector<uint8_t>* buffer, size_t size) {
  try {
    buffer->assign(size, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The bytes are copied, so the caller may change or move locator->data while the source keeps its
// own.
int CopyIntoLocator(FileLocator* locator, const std::vector<uint8_t>& source,
                    const std::string& name) {
  if (!AllocateFileBuffer(&locator->data, source.size())) {
    ReportErrorF(kErrFileNoMemory, true, {name.c_str()});
    return -3;
  }
  std::copy(source.begin(), source.end(), locator->data.begin());
  return 0;
}

// Goes by the end of the name alone, in any letter case, and never looks at the contents: "A.PNG"
// gives kTypePng.
uint8_t FileTypeFromExt(const std::string& name) {
  static constexpr std::pair<const char*, uint8_t> kTypes[] = {
      {".bmp", kTypeBmp}, {".png", kTypePng}, {".jpg", kTypeJpg},
      {".gif", kTypeGif}, {".psd", kTypePsd}, {".qcg", kTypeQcg},
      {".psb", kTypePsb}, {".wav", kTypeWav}, {".ogg", kTypeOgg},
  };
  for (const auto& [ext, type] : kTypes)
    if (EndsWithNoCase(name, ext)) return type;
  return kTypeUnknown;
}

int LocateResource(FileLocator* locator, const std::string& name, bool want_type) {
  locator->source = DataSource::kNone;
  locator->type = 0;
  // A locator may be used again; a flag left set would make ReadLocatedFile skip the read and
  // leave old data in place.
  locator->read_ahead = false;
  // The read-ahead looks its files up without asking for the type, so it does not answer a caller
  // that wants one.
  if (!want_type) {
    if (int found = TakeReadAhead(locator, name)) return found;
  }
  // Any non-zero answer ends the search, a negative one included, so a failure in one source is
  // passed on and not hidden by the next.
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
  // The path is resolved with '/' and turned back to '\' afterwards, the form in which the sources
  // are asked.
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
  // A name with a known extension is tried as it stands and no other is put in its place: a
  // missing "bg.png" gives 1 even if "bg.bmp" exists. An extension of the other kind does not
  // count, so the picture "a.ogg" is tried as "a.ogg.png" and so on.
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
    // Codes outside the table are skipped and the order goes on: sound codes {2, 0} try .wav
    // alone. The check also keeps the null at index 0 from being used.
    if (code < 1 || code > count) continue;
    int found = try_name(normalised + (picture ? kPictureExts[code] : kSoundExts[code]));
    if (found > 0) return 0;
    if (found < 0) return -1;
  }
  // file_name now holds the last candidate tried: "bg" with the default picture order ends as
  // "bg.psb".
  return 1;
}

int ReadLocatedFile(FileLocator* locator, const std::string& name) {
  if (locator->read_ahead) {
    // The flag answers for one read; a second call with this locator goes to its source.
    locator->read_ahead = false;
    return 0;
  }
  switch (locator->source) {
    case DataSource::kDisk:
      return DataReadPlainFile(locator, name);
    case DataSource::kPack:
      return DataReadPackEntry(locator, name);
    case DataSource::kCompiler:
      return DataReadCompilerFile(locator, name);
    case DataSource::kCache:
      return DataReadCache(locator, name);
    case DataSource::kNone:
      break;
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
  // Zero means that no source has the name, a negative value that a lookup failed, so the two are
  // reported under different numbers.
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
