// Reading one pack entry: its fields are fetched from the pack, the stored bytes are checked
// against their hash (and repaired from the trailer behind them when damaged), then delivered
// as they are or inflated. Nothing read from the pack is trusted for a size until it is known
// to lie inside the pack.
#include <cstdio>

#include <zlib.h>

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/file_locator.h"
#include "foundation/file_locator_internal.h"
#include "foundation/pack_index.h"
#include "foundation/pack_repair.h"

namespace qv {

namespace {

// zlib cannot expand data more than about 1032 times; a larger claimed size is damage, and
// refusing it keeps a damaged entry from asking for gigabytes.
constexpr uint64_t kMaxInflateRatio = 1032;

// Reads the repair trailer behind data that was just read (as much of it as the file holds).
std::vector<uint8_t> ReadTrailer(std::FILE* file, size_t data_size) {
  std::vector<uint8_t> trailer(RepairTrailerBytes(data_size));
  trailer.resize(std::fread(trailer.data(), 1, trailer.size(), file));
  return trailer;
}

}  // namespace

int DataReadPackEntry(FileLocator* locator, const std::string& name) {
  const std::string pack_name = gPackIndex.pack_names[locator->pack];
  OwnedFile owned = OpenPack(locator->pack);
  std::FILE* file = owned.get();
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
    ReportErrorF(kErrPackEntryDamaged, true, {pack_name.c_str(), name.c_str()});
    return -2;
  }
  if (entry.compression != kStored && entry.compression != kZlib) {
    ReportErrorF(kErrPackOpen, true, {pack_name.c_str()});
    return -3;
  }
  if (!AllocateFileBuffer(&locator->data, entry.size)) {
    ReportErrorF(kErrFileNoMemory, true, {name.c_str()});
    return -3;
  }

  int result = 0;
  if (entry.compression == kStored) {
    bool read = std::fread(locator->data.data(), 1, entry.size, file) == entry.size;
    std::vector<uint8_t> trailer = read ? ReadTrailer(file, entry.size) : std::vector<uint8_t>();
    if (!read || DataRepairBlocks(locator->data.data(), entry.size, entry.check_hash,
                                  trailer.data(), trailer.size()) < 0) {
      ReportErrorF(kErrPackEntryDamaged, true, {pack_name.c_str(), name.c_str()});
      result = -2;
    }
  } else {
    std::vector<uint8_t> stored;
    if (!AllocateFileBuffer(&stored, entry.stored_size)) {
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
        std::vector<uint8_t> trailer =
            read && !repaired ? ReadTrailer(file, stored.size()) : std::vector<uint8_t>();
        if (!repaired && read &&
            DataRepairBlocks(stored.data(), stored.size(), entry.check_hash, trailer.data(),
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
  return result;
}

}  // namespace qv
