/*
 * Builds one sorted index over the entries of the packs it finds and looks names up in it.
 * BuildPackIndex registers the packs first, ordinary ones before update packs, then reads their
 * indexes in that order and sorts the entries by hash. FindInPackIndex fills a locator from the
 * matching entry, and OpenPack opens the pack behind a number. The state is held in gPackIndex,
 * whose vectors refer to each other by position, so lookups need a completed build.
 */
#include "foundation/pack_index.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <unordered_map>

#include "foundation/appended_data.h"
#include "foundation/byte_reader.h"
#include "foundation/engine_config.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/file_locator.h"
#include "foundation/hashes.h"
#include "foundation/object_tree.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"

namespace qv {

PackIndex gPackIndex;

namespace {

constexpr size_t kMaxSearchFolders = 1000;
constexpr int kMaxSearchDepth = 32;
// A label for reports; for appended data PackPath returns the executable's path instead.
constexpr const char* kAppendedPackName = "<appended>";

// Update packs "update1.qpf".."update9.qpf": their number, else 0.
int UpdatePackNumber(const std::string& file_name) {
  // Six letters, a digit and four more characters make 11: "update3.qpf" gives 3, while
  // "update10.qpf" has 12 characters and counts as an ordinary pack.
  if (file_name.size() != 11 || !EqualsNoCase(file_name.substr(0, 6), "update") ||
      !EqualsNoCase(file_name.substr(7), ".qpf"))
    return 0;
  char digit = file_name[6];
  return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

int FindPackFiles(int max_depth, const std::string& start, std::string update_slots[9]) {
  struct Folder {
    std::string path;
    int depth;
  };
  // The search is breadth first, so a folder's packs are registered before those of its "pac"
  // subfolder. With max_depth 1 the start folder's "pac" is searched at depth 2, and a "pac"
  // inside that one is not followed.
  std::deque<Folder> queue{{start, 1}};
  size_t queued = 1;
  while (!queue.empty()) {
    Folder folder = queue.front();
    queue.pop_front();
    struct Listed {
      std::string name;
      bool is_folder;
    };
    std::vector<Listed> listed;
    ListFolder(folder.path, [&](const std::string& name, bool is_folder) {
      listed.push_back({name, is_folder});
    });
    // The system lists in no fixed order everywhere; registration order decides which pack is
    // the earlier, so it must not depend on the file system.
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
      std::string x = a.name, y = b.name;
      ToLowerPath(&x);
      ToLowerPath(&y);
      return x < y;
    });
    for (const Listed& entry : listed) {
      if (!entry.is_folder && EndsWithNoCase(entry.name, ".qpf")) {
        std::string path = folder.path + "\\" + entry.name;
        ToLowerPath(&path);
        if (int number = UpdatePackNumber(entry.name)) {
          // Update packs are only noted here; BuildPackIndex registers them after the ordinary
          // ones. A later find with the same number replaces the earlier path.
          update_slots[number - 1] = path;
        } else if (RegisterPackFile(path) != 0) {
          return -1;
        }
      } else if (entry.is_folder && EqualsNoCase(entry.name, "pac") && folder.depth <= max_depth) {
        // The start folder is counted too, as queued begins at 1.
        if (queued > kMaxSearchFolders - 1) {
          ReportError(kErrTooManyFolders, true);
          return -1;
        }
        if (folder.depth >= kMaxSearchDepth) {
          ReportError(kErrFoldersTooDeep, true);
          return -1;
        }
        queue.push_back({folder.path + "\\" + entry.name, folder.depth + 1});
        ++queued;
      }
    }
  }
  return 0;
}

// Reads one pack's index into the entries; refuses an index that does not fit its pack.
int ReadPackIndex(uint32_t pack, std::unordered_map<std::string, size_t>* by_name) {
  const std::string& pack_name = gPackIndex.pack_names[pack];
  OwnedFile owned = OpenPack(pack);
  std::FILE* file = owned.get();
  if (!file) {
    ReportErrorF(kErrPackOpen, true, {pack_name.c_str()});
    return -1;
  }
  uint8_t header_bytes[kPackHeaderBytes];
  uint64_t base = gPackIndex.pack_bases[pack];
  int64_t file_size = FileSize(file);
  ByteReader header_reader(header_bytes, std::fread(header_bytes, 1, sizeof header_bytes, file));
  PackHeader header = ReadPackHeader(&header_reader);
  uint32_t index_size = header.index_size;
  // An index larger than its file is damage: refuse it before allocating anything for it.
  bool ok = !header_reader.failed && file_size >= 0 &&
            static_cast<uint64_t>(index_size) <=
                static_cast<uint64_t>(file_size) - base - kPackHeaderBytes;
  std::vector<uint8_t> index;
  if (ok) {
    index.resize(index_size);
    ok = std::fread(index.data(), 1, index_size, file) == index_size;
  }
  owned.reset();
  if (!ok) {
    ReportErrorF(kErrPackVersion, true, {pack_name.c_str()});
    return -1;
  }

  bool update_pack = UpdatePackNumber(FileNamePart(pack_name)) != 0;
  ByteReader reader(index.data(), index.size());
  // A count too high for the index runs the reader past its end and fails below.
  for (uint32_t i = 0; i < header.entry_count; ++i) {
    size_t entry_start = reader.pos;
    PackEntryHead head = ReadPackEntryHead(&reader, gDataKeys.pack_name_length_table);
    reader.Skip(kPackEntryDataBytes);
    if (reader.failed) {
      ReportErrorF(kErrPackVersion, true, {pack_name.c_str()});
      return -1;
    }
    std::string& name = head.name;
    if (EqualsNoCase(name, kEngineConfigFile)) gStartup.config_in_pack = 1;

    // The position counts from the pack's base: 32 header bytes, the entry's place in the index,
    // then 4 for the hash. The first entry gets 36; if its name has 5 bytes, the next entry starts
    // 32 bytes on and gets 68.
    PackIndexEntry entry{head.name_hash, pack, kPackHeaderBytes + entry_start + 4,
                         static_cast<uint32_t>(gPackIndex.names.size()), head.type};
    // The map holds positions in entries, which stay right because sorting waits until the packs
    // are all read.
    auto [earlier, inserted] = by_name->try_emplace(name, gPackIndex.entries.size());
    if (!inserted) {
      PackIndexEntry& hidden = gPackIndex.entries[earlier->second];
      if (hidden.hash == entry.hash) {
        if (!update_pack) {
          ReportErrorF(kErrDuplicatePackEntry, false, {name.c_str()});
          return -1;
        }
        // An update pack replaces an earlier entry by changing that entry's hash to 0, or to 1 if
        // it was 0, so a search for the name's real hash passes it by.
        hidden.hash = hidden.hash == 0 ? 1 : 0;
      }
      // A still later update must hide this entry, not the one already hidden.
      earlier->second = gPackIndex.entries.size();
    }
    gPackIndex.entries.push_back(entry);
    gPackIndex.names.push_back(std::move(name));
  }
  return 0;
}

}  // namespace

void ResetPackIndex() { gPackIndex = PackIndex(); }

std::string PackPath(uint32_t pack) {
  if (gStartup.appended_data_present) return gPaths.exe_path;
  const std::string& name = gPackIndex.pack_names[pack];
  return gStartup.config_in_pack ? name : gPaths.data_folder + name;
}

OwnedFile OpenPack(uint32_t pack) {
  OwnedFile file = OpenOwnedFile(PackPath(pack), "rb");
  // Callers get the file placed at the pack's first byte, or null if opening or seeking failed.
  if (file && SeekFile(file.get(), gPackIndex.pack_bases[pack]) != 0) file.reset();
  return file;
}

int RegisterPackFile(const std::string& path) {
  uint32_t pack = static_cast<uint32_t>(gPackIndex.pack_names.size());
  // OpenPack looks up the name and base by pack number, so both are stored before it is called.
  gPackIndex.pack_names.push_back(path);
  gPackIndex.pack_bases.push_back(
      gStartup.appended_data_present
          ? static_cast<uint64_t>(gAppendedData.exe_size) + gAppendedData.pack_offset
          : 0);
  OwnedFile file = OpenPack(pack);
  if (!file) {
    ReportErrorF(kErrPackOpen, true, {path.c_str()});
    return -2;
  }
  uint8_t header_bytes[kPackHeaderBytes] = {};
  size_t got = std::fread(header_bytes, 1, sizeof header_bytes, file.get());
  file.reset();
  ByteReader reader(header_bytes, got);
  PackHeader header = ReadPackHeader(&reader);
  // Twelve bytes hold the magic, the version and the entry count: all registration reads.
  if (got < 12 || !header.magic_ok) {
    gPackIndex.pack_names.pop_back();  // not a pack: its slot is reused
    gPackIndex.pack_bases.pop_back();
    return 0;
  }
  if (header.version < kPackMinVersion) {
    ReportErrorF(kErrPackVersion, true, {path.c_str()});
    return -1;
  }
  gPackIndex.total_entries += header.entry_count;
  if (gPackIndex.total_entries > kMaxPackEntries) {
    ReportErrorF(kErrTooManyPackEntries, true, {static_cast<int64_t>(kMaxPackEntries)});
    return -1;
  }
  // pack counts from 0, so 100 is the 101st. The test follows the magic check, so files that are
  // not packs do not count.
  if (pack >= kMaxPacks) {
    ReportErrorF(kErrTooManyPacks, true, {static_cast<int64_t>(kMaxPacks)});
    return -1;
  }
  return 0;
}

int BuildPackIndex() {
  ResetPackIndex();
  std::string update_slots[9];
  if (gStartup.appended_data_present) {
    if (RegisterPackFile(kAppendedPackName) != 0) return -1;
  } else {
    if (FindPackFiles(1, ".", update_slots) != 0) return -1;
    // The slots run from update 1 to 9, so a higher number is read later and overrides a lower
    // one.
    for (const std::string& update : update_slots)
      if (!update.empty() && RegisterPackFile(update) != 0) return -1;
  }
  gPackIndex.entries.reserve(gPackIndex.total_entries);
  gPackIndex.names.reserve(gPackIndex.total_entries);
  std::unordered_map<std::string, size_t> by_name;
  by_name.reserve(gPackIndex.total_entries);
  for (uint32_t pack = 0; pack < gPackIndex.pack_names.size(); ++pack)
    if (ReadPackIndex(pack, &by_name) != 0) return -1;
  // Sorting ends the use of by_name, whose positions no longer hold. names keeps its order, so the
  // name positions stored in the entries stay right.
  std::stable_sort(gPackIndex.entries.begin(), gPackIndex.entries.end(),
                   [](const PackIndexEntry& a, const PackIndexEntry& b) { return a.hash < b.hash; });
  return 0;
}

int FindInPackIndex(FileLocator* locator, const std::string& name) {
  uint32_t hash = MurmurHash2(name.data(), name.size());
  auto first = std::lower_bound(
      gPackIndex.entries.begin(), gPackIndex.entries.end(), hash,
      [](const PackIndexEntry& entry, uint32_t wanted) { return entry.hash < wanted; });
  // Different names can share a hash, so the whole run of equal hashes is tried. The hash is taken
  // of the name as given; only this comparison ignores case.
  for (auto it = first; it != gPackIndex.entries.end() && it->hash == hash; ++it) {
    const std::string& entry_name = gPackIndex.names[it->name];
    if (!EqualsNoCase(entry_name, name)) continue;
    locator->source = DataSource::kPack;
    locator->pack = it->pack;
    locator->index_position = static_cast<uint32_t>(it - gPackIndex.entries.begin());
    // Relative to the pack's base, which DataReadPackEntry adds when it seeks.
    locator->entry_fields_position =
        PackEntryDataPosition(it->length_code_position, entry_name.size());
    locator->type = it->type;
    return 2;
  }
  // Nothing is reported for a missing name, and the locator is left unchanged.
  return 0;
}

}  // namespace qv
