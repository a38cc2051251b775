#include "foundation/pack_format.h"

#include <algorithm>
#include <cstring>

#include "foundation/byte_reader.h"
#include "foundation/hashes.h"

namespace qv {

uint8_t LengthCodeFor(size_t name_length, const std::array<uint8_t, 256>& length_table) {
  for (int code = 0; code < 256; ++code)
    if (length_table[255 - code] == name_length) return static_cast<uint8_t>(code);
  return 0;
}

size_t NameLengthFor(uint8_t code, const std::array<uint8_t, 256>& length_table) {
  return length_table[255 - code];
}

void ComplementBytes(uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

PackHeader ReadPackHeader(ByteReader* reader) {
  PackHeader header;
  header.magic_ok = reader->Bytes(sizeof kPackMagic) == std::string(kPackMagic, sizeof kPackMagic);
  header.version = reader->U32();
  header.entry_count = reader->U32();
  header.index_size = reader->U32();
  reader->Skip(kPackHeaderBytes - 16);  // reserved
  return header;
}

PackEntryHead ReadPackEntryHead(ByteReader* reader, const std::array<uint8_t, 256>& length_table) {
  PackEntryHead head;
  head.name_hash = reader->U32();
  size_t name_length = NameLengthFor(reader->U8(), length_table);
  head.name = reader->Bytes(name_length);
  ComplementBytes(reinterpret_cast<uint8_t*>(head.name.data()), head.name.size());
  head.type = reader->U8();
  return head;
}

PackEntryData ReadPackEntryData(ByteReader* reader) {
  PackEntryData data;
  data.compression = reader->U8();
  data.size = reader->U32();
  data.stored_size = reader->U32();
  data.data_offset = reader->U64();
  data.check_hash = reader->U32();
  return data;
}

void WritePackHeader(std::vector<uint8_t>* out, uint32_t version, uint32_t entry_count,
                     uint32_t index_size) {
  out->insert(out->end(), kPackMagic, kPackMagic + sizeof kPackMagic);
  PutU32(out, version);
  PutU32(out, entry_count);
  PutU32(out, index_size);
  out->resize(out->size() + kPackHeaderBytes - 16, 0);  // reserved
}

void WritePackEntry(std::vector<uint8_t>* out, const PackEntryHead& head, const PackEntryData& data,
                    const std::array<uint8_t, 256>& length_table) {
  PutU32(out, head.name_hash);
  out->push_back(LengthCodeFor(head.name.size(), length_table));
  size_t name_at = out->size();
  out->insert(out->end(), head.name.begin(), head.name.end());
  ComplementBytes(out->data() + name_at, head.name.size());
  out->push_back(head.type);
  out->push_back(data.compression);
  PutU32(out, data.size);
  PutU32(out, data.stored_size);
  PutU64(out, data.data_offset);
  PutU32(out, data.check_hash);
}

namespace {

size_t BlockCount(size_t size) { return (size + kRepairBlockBytes - 1) / kRepairBlockBytes; }

uint16_t BlockCheck(const uint8_t* block, size_t length) {
  return static_cast<uint16_t>(Crc32(block, length) & 0xFFFF);
}

}  // namespace

size_t RepairTrailerBytes(size_t size) { return 8 + 2 * BlockCount(size) + kRepairBlockBytes; }

std::vector<uint8_t> BuildRepairTrailer(const uint8_t* data, size_t size) {
  std::vector<uint8_t> trailer;
  size_t blocks = BlockCount(size);
  PutU32(&trailer, kRepairBlockBytes);
  PutU32(&trailer, static_cast<uint32_t>(blocks));
  std::vector<uint8_t> parity(kRepairBlockBytes, 0);
  for (size_t b = 0; b < blocks; ++b) {
    size_t start = b * kRepairBlockBytes;
    size_t length = size - start < kRepairBlockBytes ? size - start : kRepairBlockBytes;
    uint16_t check = BlockCheck(data + start, length);
    trailer.push_back(static_cast<uint8_t>(check));
    trailer.push_back(static_cast<uint8_t>(check >> 8));
    for (size_t i = 0; i < length; ++i) parity[i] ^= data[start + i];
  }
  trailer.insert(trailer.end(), parity.begin(), parity.end());
  return trailer;
}

int RepairBlocks(uint8_t* data, size_t size, uint32_t check_hash, const uint8_t* trailer,
                 size_t trailer_size) {
  if (MurmurHash2(data, size) == check_hash) return 0;
  if (trailer_size < 8) return -1;
  uint32_t parity_size = LoadU32(trailer);
  uint32_t blocks = LoadU32(trailer + 4);
  // The trailer comes from the file: it must describe exactly this data, and fit.
  if (parity_size != kRepairBlockBytes || blocks != BlockCount(size)) return -1;
  size_t needed = 8 + 2 * static_cast<size_t>(blocks) + parity_size;
  if (trailer_size < needed) return -1;
  const uint8_t* checks = trailer + 8;
  const uint8_t* parity = checks + 2 * static_cast<size_t>(blocks);

  // One parity block restores one damaged block: find it by its check.
  size_t damaged = blocks;
  for (size_t b = 0; b < blocks; ++b) {
    size_t start = b * kRepairBlockBytes;
    size_t length = size - start < kRepairBlockBytes ? size - start : kRepairBlockBytes;
    uint16_t stored = static_cast<uint16_t>(checks[2 * b] | (checks[2 * b + 1] << 8));
    if (BlockCheck(data + start, length) == stored) continue;
    if (damaged != blocks) return -1;  // a second damaged block: the parity cannot tell them apart
    damaged = b;
  }
  if (damaged == blocks) return -1;
  // The damaged block is the parity XOR every other block.
  std::vector<uint8_t> rebuilt(parity, parity + kRepairBlockBytes);
  for (size_t b = 0; b < blocks; ++b) {
    if (b == damaged) continue;
    size_t start = b * kRepairBlockBytes;
    size_t length = size - start < kRepairBlockBytes ? size - start : kRepairBlockBytes;
    for (size_t i = 0; i < length; ++i) rebuilt[i] ^= data[start + i];
  }
  size_t start = damaged * kRepairBlockBytes;
  size_t length = size - start < kRepairBlockBytes ? size - start : kRepairBlockBytes;
  std::copy(rebuilt.begin(), rebuilt.begin() + static_cast<std::ptrdiff_t>(length), data + start);
  return MurmurHash2(data, size) == check_hash ? 1 : -1;
}

}  // namespace qv
