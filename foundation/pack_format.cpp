/*
 * Converts pack headers and index entries between raw bytes and structs. The writers put out the
 * fields in the order the readers take them, so a change on one side needs the same change on the
 * other. The readers do not stop on short input; the caller tests the reader's failed flag before
 * using the result.
 */
#include "foundation/pack_format.h"

#include <algorithm>
#include <cstring>

#include "foundation/byte_reader.h"

namespace qv {

// With 12 only in entry 250, a length of 12 gives code 5, as 255 - 5 is 250. The length has to be
// in the table, because 0 is also the answer when nothing matches.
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
  // The explicit sizes keep the magic's final NUL in the comparison.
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

// The fields take 1 + 4 + 4 + 8 + 4 = 21 bytes, which must stay equal to kPackEntryDataBytes.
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
  // Kept as an offset, not a pointer, since the insert may move the buffer.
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

}  // namespace qv
