// The pack index: every entry of every pack file, found by name hash.
//
// Packs come from four places: the data folder, its "pac" folder, the update packs
// "update1.qpf".."update9.qpf" (registered last, in number order; only they may repeat a name, and
// then they hide the earlier entry), or, when game data is appended to the executable, the
// executable alone (loose packs and update packs are then ignored). Names are decoded once while
// the index is built and kept, so duplicate checks and lookups never reopen a pack.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/pack_format.h"

namespace qv {

struct FileLocator;

struct PackIndexEntry {
  uint32_t hash;
  uint32_t pack;
  uint64_t length_code_position;  // in its pack, from the pack's start
  uint32_t name;                  // index into PackIndex::names
  uint8_t type;                   // FileTypeCode
};

struct PackIndex {
  std::vector<std::string> pack_names;  // ".\x.qpf", ".\pac\x.qpf", or the executable's placeholder
  std::vector<uint64_t> pack_bases;     // where each pack starts in its file
  std::vector<PackIndexEntry> entries;  // sorted by hash after building
  std::vector<std::string> names;       // decoded entry names
  uint64_t total_entries = 0;
};

extern PackIndex gPackIndex;

void ResetPackIndex();

// Finds and registers every pack, reads their indexes and sorts them. 0, or -1 after reporting
// (start-up ends).
int BuildPackIndex();

// Registers one file; a file without the pack magic is skipped (0). -1 or -2 after reporting.
int RegisterPackFile(const std::string& path);

// Looks a name up (compared without regard to ASCII case). 2 found (the locator gets the entry),
// 0 not found.
int FindInPackIndex(FileLocator* locator, const std::string& name);

// Opens a pack for reading at its base; null when it cannot be opened.
OwnedFile OpenPack(uint32_t pack);

// The path by which a pack is opened now.
std::string PackPath(uint32_t pack);

}  // namespace qv
