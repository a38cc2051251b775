// The pack file format, shared by the engine's reader and our pack builder so the two cannot drift.
//
// A pack: a 32-byte header ("QPF" and NUL, version, entry count, index size, 16 reserved bytes),
// the index of entries, then the entries' stored data, each optionally followed by a repair
// trailer. An entry: u32 MurmurHash2 of the name (all 32 bits), a length code (the name length n
// is the name-length table's entry 255 - code), the n name bytes complemented, the file type,
// the compression (0 stored, 1 zlib), u32 size, u32 stored size, u64 data offset, u32 MurmurHash2
// of the stored bytes. The repair trailer keeps a 16-bit CRC per 1024-byte block and one XOR
// parity block, so damage confined to one block per byte position can be undone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/byte_reader.h"

namespace qv {

inline constexpr char kPackMagic[4] = {'Q', 'P', 'F', '\0'};
inline constexpr uint32_t kPackVersion = 481;
inline constexpr uint32_t kPackMinVersion = 234;
inline constexpr size_t kPackHeaderBytes = 32;
inline constexpr size_t kPackEntryFixedBytes = 27;  // an entry is 27 + name length bytes
inline constexpr uint32_t kRepairBlockBytes = 1024;
// Limits of the index: a 101st pack is error 104130, a 100001st entry in all error 104140.
inline constexpr size_t kMaxPacks = 100;
inline constexpr size_t kMaxPackEntries = 100000;

inline constexpr uint8_t kStored = 0;
inline constexpr uint8_t kZlib = 1;

// The header's fields after the magic.
struct PackHeader {
  bool magic_ok = false;  // false: the file is not a pack
  uint32_t version = 0;
  uint32_t entry_count = 0;
  uint32_t index_size = 0;
};

// An entry up to its type byte: the index reads this much of every entry.
struct PackEntryHead {
  uint32_t name_hash = 0;
  std::string name;  // decoded: the name as the engine asks for it
  uint8_t type = 0;
};

// The fields of an entry that follow its type byte, read when the entry's data is wanted.
inline constexpr size_t kPackEntryDataBytes = 21;
struct PackEntryData {
  uint8_t compression = kStored;
  uint32_t size = 0;
  uint32_t stored_size = 0;
  uint64_t data_offset = 0;
  uint32_t check_hash = 0;
};

// Position of an entry's data fields from the position of its length code.
inline uint64_t PackEntryDataPosition(uint64_t length_code_position, size_t name_length) {
  return length_code_position + 1 + name_length + 1;
}

// Readers of the stored fields; a record cut off by the end of the bytes sets `reader->failed`.
PackHeader ReadPackHeader(ByteReader* reader);
PackEntryHead ReadPackEntryHead(ByteReader* reader, const std::array<uint8_t, 256>& length_table);
PackEntryData ReadPackEntryData(ByteReader* reader);

// Writers of the same fields, for the pack builder.
void WritePackHeader(std::vector<uint8_t>* out, uint32_t version, uint32_t entry_count,
                     uint32_t index_size);
void WritePackEntry(std::vector<uint8_t>* out, const PackEntryHead& head, const PackEntryData& data,
                    const std::array<uint8_t, 256>& length_table);

// The length code that stands for a name length, and back.
uint8_t LengthCodeFor(size_t name_length, const std::array<uint8_t, 256>& length_table);
size_t NameLengthFor(uint8_t code, const std::array<uint8_t, 256>& length_table);

// Name bytes as stored (complemented) and back; the same operation both ways.
void ComplementBytes(uint8_t* bytes, size_t count);

}  // namespace qv
