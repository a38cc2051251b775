// Save data: the DNO blobs, the memory slots and the save file (model in save_data.h).
#include "script/save_data.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/settings.h"
#include "foundation/sjis_text.h"
#include "script/command_table.h"
#include "script/script_loader.h"

namespace qv {

// Packs script variables and images into numbered blobs, gathers the filled blobs into a memory
// slot or a save file, and restores them from either. On the way out a value is serialized into
// the shared scratch buffer, compressed through the shared packed buffer and appended behind an
// item header; a slot or file then puts a table of record offsets in front. On the way in the
// table leads to a record, whose sizes are checked before it is inflated and its contents matched
// against the live variable. Writing a slot or a file empties the blobs once it has succeeded. The
// variable codec must be installed before a variable is stored or loaded, while images and slots
// use zlib.
VariableCodec gVariableCodec;
SaveDataState gSaveData;

namespace {

static_assert(std::endian::native == std::endian::little,
              "numbers are copied into save data as they lie in memory");

constexpr char kMagic[4] = {'Q', 'V', 'S', 'D'};
constexpr const char* kNoMemoryBox = "メモリ不足です.";
// An image payload never exceeds its record and the largest picture the engine makes.
constexpr uint64_t kMaxImagePayload = 8 + kImageRecordSize + uint64_t{8192} * 4 * 8192;

// Deflate expands at most about 1032 to 1: a zlib stream claiming more than this is damaged, and
// is refused before memory is taken for what it can never fill.
uint64_t MaxInflatedSize(uint64_t packed) { return packed * 1032 + 64; }

// A variable's payload is a Snappy stream: it starts with its raw length as a little-endian
// base-128 number of at most five bytes, and no element yields more than 64 bytes for its three.
// A record whose raw size disagrees with the stream, or is more than the stream can yield, is
// refused before memory is taken for it.
uint64_t MaxSnappyInflatedSize(uint64_t packed) { return packed / 3 * 64 + 64; }

// Each byte gives seven bits, lowest first, and a clear top bit ends the number: AC 02 is 0x2C +
// (2 << 7) = 300. A stream that ends, or reaches five bytes, without such a byte has no valid
// length.
bool SnappyRawLength(const uint8_t* packed, size_t size, uint64_t* length) {
  uint64_t value = 0;
  for (size_t i = 0; i < size && i < 5; ++i) {
    value |= uint64_t{packed[i] & 0x7Fu} << (7 * i);
    if ((packed[i] & 0x80) == 0) {
      *length = value;
      return true;
    }
  }
  return false;
}

constexpr const char* kSnappyErrorBox = "Snp Uncompress Error.";

void PutI32(std::vector<uint8_t>* out, int32_t value) { PutU32(out, static_cast<uint32_t>(value)); }

// Twelve bytes: shape at 0, a constant 1 at 1, variable number at 2, packed size at 4, raw size at
// 8. Writers that learn the sizes later patch offsets 4 and 8, and the readers take the fields in
// this same order, so a change here must be made in each of those places.
void PutItemHeader(std::vector<uint8_t>* out, uint8_t shape, uint16_t number, uint32_t packed,
                   uint32_t raw) {
  out->push_back(shape);
  out->push_back(1);
  PutU16(out, number);
  PutU32(out, packed);
  PutU32(out, raw);
}

// Elements of a whole variable, from its declared dimensions (system variables hold no arrays;
// their getters answer for every element).
int64_t DeclaredElementCount(const Variable& variable) {
  // Starting from 1 makes a variable without dimensions count as one element.
  int64_t count = 1;
  for (int d = 0; d < variable.dimension_count && d < kMaxDimensions; ++d)
    count *= variable.dimensions[d];
  return variable.element_count > 0 ? variable.element_count : count;
}

// For small inputs compressBound is the larger: 10 raw bytes give 15 by the factor, but zlib asks
// for more than that to hold its header and checksum.
size_t ZlibBound(size_t raw) { return std::max<size_t>(raw * 15 / 10, compressBound(raw)); }

size_t CompressedBound(SaveCompressor compressor, size_t raw) {
  if (compressor != kCompressVariable) return ZlibBound(raw);
  // Without a codec the estimate is Snappy's own worst case, so 600 raw bytes give 600 + 100 + 32
  // = 732.
  return gVariableCodec.compressed_length ? gVariableCodec.compressed_length(raw)
                                          : raw + raw / 6 + 32;
}

// Compresses into *out from its current end. false after the box of its kind.
bool CompressAppend(SaveCompressor compressor, const std::vector<uint8_t>& raw,
                    std::vector<uint8_t>* out, uint32_t* packed_size) {
  // Compressed into the kept buffer, sized by the bound, and only the packed bytes are appended:
  // the blob never holds (nor clears) the room the bound asks for.
  std::vector<uint8_t>& packed = gSaveData.packed;
  // Goes in as the room available and comes out, from either compressor, as the number of bytes
  // written.
  size_t room = CompressedBound(compressor, raw.size());
  if (packed.size() < room) packed.resize(room);
  bool done;
  if (compressor == kCompressVariable) {
    if (!gVariableCodec.compress) {
      ReportScriptError(kErrInternal, true);
      return false;
    }
    done = gVariableCodec.compress(reinterpret_cast<const char*>(raw.data()), raw.size(),
                                   reinterpret_cast<char*>(packed.data()), &room) == 0;
  } else {
    uLongf length = room;
    // Images get zlib's strongest level, 9, and memory slots its fastest, 1.
    done = compress2(packed.data(), &length, raw.data(), raw.size(),
                     compressor == kCompressImage ? 9 : 1) == Z_OK;
    room = length;
  }
  if (!done) {
    ErrorBox("", "圧縮エラー.");
    return false;
  }
  out->insert(out->end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(room));
  *packed_size = static_cast<uint32_t>(room);
  return true;
}

// Appends one item (header and compressed payload of gSaveData.scratch).
bool AppendItem(std::vector<uint8_t>* blob, uint8_t shape, uint16_t number,
                SaveCompressor compressor) {
  // An offset is kept, not a pointer, because appending the payload may move the blob's storage
  // before the packed size is patched in.
  size_t header_at = blob->size();
  PutItemHeader(blob, shape, number, 0, static_cast<uint32_t>(gSaveData.scratch.size()));
  uint32_t packed = 0;
  if (!CompressAppend(compressor, gSaveData.scratch, blob, &packed)) return false;
  StoreU32(blob->data() + header_at + 4, packed);
  return true;
}

// Runs a store into a fresh blob, which becomes DNO n only when complete.
template <typename Fill>
int StoreBlob(int dno, Fill fill) {
  if (dno < 1 || dno > kDnoCount) return -1;
  try {
    std::vector<uint8_t> blob;
    // A failed fill drops the local blob, so the DNO keeps what it held before.
    if (!fill(&blob)) return -1;
    gSaveData.dnos[dno] = std::move(blob);
    return 0;
  } catch (const std::bad_alloc&) {
    ErrorBox("", kNoMemoryBox);
    return -1;
  }
}

// An empty blob stands for an unused DNO. Even an item without contents has its header, so a
// stored DNO is not mistaken for an unused one.
bool IsFilled(int dno) { return !gSaveData.dnos[dno].empty(); }

// The table takes the offset from the start of the output, so the header area must already be in
// place there. The record is the DNO number in four bytes followed by the blob, whose item header
// therefore starts 4 bytes after the offset.
void AppendRecord(std::vector<uint8_t>* out, int dno, const std::vector<uint8_t>& blob,
                  uint32_t* table) {
  table[dno - 1] = static_cast<uint32_t>(out->size());
  PutU32(out, static_cast<uint32_t>(dno));
  out->insert(out->end(), blob.begin(), blob.end());
}

// Runs after the records are appended, since the offsets are known only then. The output must
// already hold at least the header and table area, which is overwritten in place; a zero entry in
// the table means the DNO is absent.
void StoreHeaderAndTable(std::vector<uint8_t>* out, uint32_t count, const uint32_t* table) {
  std::memcpy(out->data(), kMagic, 4);
  StoreU32(out->data() + 4, kSaveVersion);
  StoreU32(out->data() + 8, count);
  StoreU32(out->data() + 12, kDnoCount);
  for (int i = 0; i < kDnoCount; ++i) StoreU32(out->data() + kSaveTableOffset + 4 * i, table[i]);
}

// Magic and version of save bytes; -1 after reporting.
int CheckSaveHeader(const uint8_t* data, size_t size) {
  // The size test comes first: it covers the header and the whole table, so callers can read the
  // version, count and offsets without further checks.
  if (size < kSaveRecordsOffset || std::memcmp(data, kMagic, 4) != 0) {
    ReportScriptError(kErrSaveNotSaveFile, true);
    return -1;
  }
  if (LoadU32(data + 4) != kSaveVersion) {
    ReportScriptError(kErrSaveVersion, true);
    return -1;
  }
  return 0;
}

bool HasSjisSeparator(const std::string& name) {
  // Steps by whole characters because the second byte of a Shift-JIS character can equal a
  // backslash, as in 表 (95 5C).
  for (size_t i = 0; i < name.size(); i += SjisCharLength(name, i))
    if (name[i] == '\\') return true;
  return false;
}

void ReportDamagedText(const char* file_text) {
  ErrorBox("",
           "※不正セーブファイルの可能性※\r\n\r\n[%s]\r\n\r\nこのままこのセーブファイルを読み込む"
           "と、予期せぬ動作をおこなう恐れがあります。\r\n読み込みを強制的に中断します。",
           {file_text});
}

const char* DeclarationCommandName(uint8_t type);

}  // namespace

// -1 frees every DNO, and other numbers out of range are ignored. Swapping with an empty vector
// gives the memory back, which clear() would not do.
void FreeDnoBuffers(int dno) {
  if (dno == -1) {
    for (auto& blob : gSaveData.dnos) std::vector<uint8_t>().swap(blob);
  } else if (dno >= 1 && dno <= kDnoCount) {
    std::vector<uint8_t>().swap(gSaveData.dnos[dno]);
  }
}

void ResetSaveData() { gSaveData = SaveDataState(); }

// Gives the size of the item before compression, header included. A whole 3 by 4 integer array
// takes 12 for the header, 4 for the type, 4 for the dimension count, 8 for the dimensions, 4 for
// the byte count and 96 for the elements: 128. It must follow the layout that DnoSerializeVariable
// writes.
uint64_t DnoMeasureVariable(uint32_t number, bool whole, int64_t element) {
  const Variable* variable = FindVariable(number);
  if (!variable) return kItemHeaderSize + 8;
  bool numeric = variable->type == kVarTypeInt || variable->type == kVarTypeFloat;
  if (!numeric && variable->type != kVarTypeString) return kItemHeaderSize + 8;
  // A single element has no dimensions: 12 + 4 + 4 + 4 bytes come before its 8-byte number, or
  // before a text's 4-byte length and its characters.
  if (!whole) return numeric ? 32 : 28 + std::strlen(VarGetStringElement(number, element));
  uint64_t size = 20 + 4 * static_cast<uint64_t>(variable->dimension_count) + 4;
  int64_t count = DeclaredElementCount(*variable);
  for (int64_t i = 0; i < count; ++i)
    size += numeric ? 8 : 4 + std::strlen(VarGetStringElement(number, i));
  return size;
}

// Writes the type, the dimension count, the dimensions, a byte count and then the elements. The
// dimension count is 0 for a single element, which is how SaveRestoreVariable tells it from a
// whole array.
void DnoSerializeVariable(uint32_t number, bool whole, int64_t element, std::vector<uint8_t>* out) {
  out->clear();
  const Variable* variable = FindVariable(number);
  uint8_t type = variable ? variable->type : uint8_t{kVarTypeNone};
  PutI32(out, static_cast<int32_t>(type));
  if (type != kVarTypeInt && type != kVarTypeFloat && type != kVarTypeString) {
    // A variable that is missing or has no storable type becomes eight bytes, its type and a zero,
    // with no byte count after them.
    PutI32(out, 0);
    return;
  }
  int64_t first = whole ? 0 : element;
  int64_t count = whole ? DeclaredElementCount(*variable) : 1;
  PutI32(out, whole ? variable->dimension_count : 0);
  if (whole)
    for (int d = 0; d < variable->dimension_count; ++d)
      PutI32(out, static_cast<int32_t>(variable->dimensions[d]));
  // The byte count is unknown until the elements are written, so its place is remembered and
  // filled in at the end.
  size_t count_at = out->size();
  PutI32(out, 0);
  const void* array = type == kVarTypeInt     ? static_cast<const void*>(variable->ints)
                      : type == kVarTypeFloat ? static_cast<const void*>(variable->doubles)
                                              : nullptr;
  // The direct copy is taken only when the array holds the whole requested range. System
  // variables, elements outside the array and texts go through the getters below.
  if (array && first >= 0 && first + count <= variable->element_count) {
    // A script variable's numbers are stored as the file stores them (little-endian 64-bit).
    const uint8_t* bytes = static_cast<const uint8_t*>(array) + first * 8;
    out->insert(out->end(), bytes, bytes + count * 8);
    StoreU32(out->data() + count_at, static_cast<uint32_t>(count * 8));
    return;
  }
  for (int64_t i = first; i < first + count; ++i) {
    if (type == kVarTypeInt) {
      PutU64(out, static_cast<uint64_t>(VarGetIntElement(number, i)));
    } else if (type == kVarTypeFloat) {
      double value = VarGetFloatElement(number, i);
      uint64_t bits;
      std::memcpy(&bits, &value, 8);
      PutU64(out, bits);
    } else {
      const char* text = VarGetStringElement(number, i);
      size_t length = std::strlen(text);
      // Texts are stored as a length and the bytes without a terminator, so an empty text takes
      // four bytes.
      PutI32(out, static_cast<int32_t>(length));
      out->insert(out->end(), text, text + length);
    }
  }
  // The 4 taken off is the count field itself, which the count does not include.
  StoreU32(out->data() + count_at, static_cast<uint32_t>(out->size() - count_at - 4));
}

// The payload is the record size, the pixel byte count, a record that is zero but for width and
// height, and then the pixels at four bytes each. A 2 by 3 picture has 24 pixel bytes.
void DnoSerializeImage(int32_t width, int32_t height, const uint8_t* pixels,
                       std::vector<uint8_t>* out) {
  size_t pixel_bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
  out->assign(8 + kImageRecordSize, 0);
  StoreU32(out->data(), kImageRecordSize);
  StoreU32(out->data() + 4, static_cast<uint32_t>(pixel_bytes));
  StoreU32(out->data() + 8 + kImageWidthAt, static_cast<uint32_t>(width));
  StoreU32(out->data() + 8 + kImageHeightAt, static_cast<uint32_t>(height));
  // For an empty picture the pixel pointer is not touched.
  if (pixel_bytes) out->insert(out->end(), pixels, pixels + pixel_bytes);
}

int DnoStoreVariable(int dno, uint32_t number, bool whole, int64_t element) {
  return StoreBlob(dno, [&](std::vector<uint8_t>* blob) {
    DnoSerializeVariable(number, whole, element, &gSaveData.scratch);
    return AppendItem(blob, kShapeVariable, static_cast<uint16_t>(number), kCompressVariable);
  });
}

int DnoStoreImage(int dno, int32_t width, int32_t height, const uint8_t* pixels) {
  return StoreBlob(dno, [&](std::vector<uint8_t>* blob) {
    // Scratch is refilled from its start for each item, so it must be compressed into the blob
    // before anything else is serialized.
    DnoSerializeImage(width, height, pixels, &gSaveData.scratch);
    return AppendItem(blob, kShapeImage, 0, kCompressImage);
  });
}

// The blob is a group header followed by one complete variable item for each variable of this type
// and attribute. When none matches, the header alone is stored with both sizes 0, and restoring it
// changes nothing.
int DnoStoreGroup(int dno, uint8_t type, uint8_t attribute) {
  return StoreBlob(dno, [&](std::vector<uint8_t>* blob) {
    PutItemHeader(blob, kShapeGroup, 0, 0, 0);
    uint64_t raw = 0;
    for (uint32_t n = kFirstScriptVariable; n < gVariables.count; ++n) {
      const Variable& variable = gVariables.records[n];
      if (variable.type != type || variable.attribute != attribute) continue;
      DnoSerializeVariable(n, true, 0, &gSaveData.scratch);
      if (!AppendItem(blob, kShapeVariable, static_cast<uint16_t>(n), kCompressVariable))
        return false;
      // The raw total counts each item's header plus its uncompressed payload, whereas the packed
      // size below is what follows the group header in the blob.
      raw += kItemHeaderSize + gSaveData.scratch.size();
    }
    StoreU32(blob->data() + 4, static_cast<uint32_t>(blob->size() - kItemHeaderSize));
    StoreU32(blob->data() + 8, static_cast<uint32_t>(raw));
    return true;
  });
}

// Packs the memory slots, in order, into one DNO: for each a raw size, a packed size and a zlib
// stream. SaveLoadMemorySlots reads the same sequence. The result is 0 even after a failed
// compression, which shows in the emptied DNO.
int DnoCompress() {
  std::vector<uint8_t>& blob = gSaveData.dnos[kSlotsDno];
  blob.clear();
  uint64_t raw = 0;
  for (const MemorySaveSlot& slot : gSaveData.slots) raw += 8 + slot.used;
  PutItemHeader(&blob, kShapeVariable, 0, 0, static_cast<uint32_t>(raw));
  for (const MemorySaveSlot& slot : gSaveData.slots) {
    size_t at = blob.size();
    PutU32(&blob, static_cast<uint32_t>(slot.used));
    PutU32(&blob, 0);
    // An empty slot still leaves its two zero sizes, since a slot is identified by its position
    // alone.
    if (slot.used == 0) continue;
    uint32_t packed = 0;
    // Only the used bytes are packed; the slot's buffer may be longer and hold remains of an
    // earlier save.
    std::vector<uint8_t> used(slot.bytes.begin(), slot.bytes.begin() + slot.used);
    // A half-built DNO 1024 would be saved as if whole: after the box it is emptied instead.
    if (!CompressAppend(kCompressSlots, used, &blob, &packed)) {
      FreeDnoBuffers(kSlotsDno);
      return 0;
    }
    StoreU32(blob.data() + at + 4, packed);
  }
  StoreU32(blob.data() + 4, static_cast<uint32_t>(blob.size() - kItemHeaderSize));
  return 0;
}

// Writes the filled DNOs up to kSlotHighestDno into slot k in the same format as a file, and then
// empties all DNOs, including those above that limit. On an error return the DNOs are kept.
int SaveWriteSlot(int k) {
  if (k < 0 || k >= kMemorySlotCount) return -1;
  MemorySaveSlot& slot = gSaveData.slots[k];
  size_t needed = kSaveRecordsOffset;
  // The room is reckoned from every DNO but the last, with four bytes even for an empty one, so it
  // can exceed what is written. The buffer grows but does not shrink here.
  for (int n = 1; n <= kDnoCount - 1; ++n) needed += gSaveData.dnos[n].size() + 4;
  needed = std::max(needed, kSlotMinimumSize);
  try {
    if (slot.bytes.size() < needed) slot.bytes.resize(needed);
  } catch (const std::bad_alloc&) {
    ErrorBox("", kNoMemoryBox);
    return -1;
  }
  std::vector<uint8_t> image(kSaveRecordsOffset);
  uint32_t table[kDnoCount] = {};
  uint32_t count = 0;
  for (int n = 1; n <= kSlotHighestDno; ++n) {
    if (!IsFilled(n)) continue;
    AppendRecord(&image, n, gSaveData.dnos[n], table);
    ++count;
  }
  StoreHeaderAndTable(&image, count, table);
  std::copy(image.begin(), image.end(), slot.bytes.begin());
  // Bytes beyond this mark are left from before, so readers must go by used and not by the
  // buffer's size.
  slot.used = image.size();
  slot.cursor = 0;
  FreeDnoBuffers(-1);
  return 0;
}

// Without an old file the filled DNOs are written in ascending order. With one they are merged: a
// DNO already there is replaced at its place in the sequence, a new one goes to the end, and the
// rest are carried over unchanged.
int BuildSaveFile(const std::vector<uint8_t>* old, std::vector<uint8_t>* out) {
  uint32_t table[kDnoCount] = {};
  if (!old) {
    out->assign(kSaveRecordsOffset, 0);
    uint32_t count = 0;
    for (int n = 1; n <= kDnoCount; ++n)
      if (IsFilled(n)) AppendRecord(out, n, gSaveData.dnos[n], table), ++count;
    StoreHeaderAndTable(out, count, table);
    return 0;
  }
  if (CheckSaveHeader(old->data(), old->size()) != 0) return -1;
  uint32_t old_count = LoadU32(old->data() + 8);
  for (int i = 0; i < kDnoCount; ++i) table[i] = LoadU32(old->data() + kSaveTableOffset + 4 * i);
  bool replaces = false;
  // The old table decides whether something is replaced. If nothing is, the old bytes can be
  // copied as they are and their offsets stay valid.
  for (int n = 1; n <= kDnoCount; ++n) replaces |= IsFilled(n) && table[n - 1] != 0;
  std::vector<bool> written(kDnoCount + 1, false);
  if (!replaces) {
    *out = *old;
  } else {
    // Every old record is checked before anything is written, so a damaged file is refused whole.
    ByteReader in(old->data(), old->size(), kSaveRecordsOffset);
    struct OldRecord {
      uint32_t number;
      size_t at, size;
    };
    std::vector<OldRecord> records;
    for (uint32_t i = 0; i < old_count && !in.failed; ++i) {
      // A record is the DNO number, four bytes of shape and variable number, the packed size, the
      // raw size and the payload. With 100 packed bytes it spans 16 + 100 = 116.
      size_t at = in.pos;
      uint32_t number = in.U32();
      in.Skip(4);
      uint32_t packed = in.U32();
      // Widened to 64 bits so that a packed size near the 32-bit limit cannot wrap to a small
      // skip.
      in.Skip(4 + uint64_t{packed});
      if (in.failed) break;
      if (number < 1 || number > kDnoCount) {
        ErrorBox("", "( DNO = %d ) 不正なDNO番号を検出しました。", {number});
        return -1;
      }
      records.push_back({number, at, in.pos - at});
    }
    if (in.failed || old_count > kDnoCount) {
      ReportScriptError(kErrSaveNotSaveFile, true);
      return -1;
    }
    // Only the header area is taken over. The records are laid out anew, because a replacement of
    // another length moves what follows: 116 bytes replaced by 216 shift later offsets by 100.
    out->assign(old->begin(), old->begin() + kSaveRecordsOffset);
    for (const OldRecord& record : records) {
      if (IsFilled(record.number) && !written[record.number]) {
        AppendRecord(out, record.number, gSaveData.dnos[record.number], table);
        written[record.number] = true;
      } else {
        // A damaged file may hold a DNO twice: its later copies are kept, but the table goes on
        // naming the record just saved, or the save would be lost behind a stale one.
        if (!written[record.number]) table[record.number - 1] = static_cast<uint32_t>(out->size());
        out->insert(out->end(), old->begin() + record.at, old->begin() + record.at + record.size);
      }
    }
  }
  uint32_t appended = 0;
  for (int n = 1; n <= kDnoCount; ++n)
    if (IsFilled(n) && !written[n]) AppendRecord(out, n, gSaveData.dnos[n], table), ++appended;
  // A replacement leaves the number of records as it was, so only the appended ones are added to
  // the old count.
  StoreHeaderAndTable(out, old_count + appended, table);
  return 0;
}

// Merges the DNOs into the file at path, or starts a new one when it cannot be read. The DNOs are
// freed only after the write has succeeded, so after a failure they can be saved again.
int SaveWriteFile(const std::string& path, const char* command) {
  std::vector<uint8_t> old;
  int read = ReadWholeFile(path, &old);
  std::vector<uint8_t> bytes;
  try {
    if (BuildSaveFile(read == 0 ? &old : nullptr, &bytes) != 0) return -1;
  } catch (const std::bad_alloc&) {
    ReportScriptError(kErrOutOfMemory, true);
    return -1;
  }
  if (read != 0) SaveFolderCreate();
  // Cleared so that the number in the report does not come from an earlier, unrelated call.
  errno = 0;
  if (WriteFileAtomically(path, bytes) != 0) {
    int error = errno;
    const std::array<std::string, kErrnoTexts>& texts = gScripts.defs.errno_texts;
    // An error number outside the table gets an empty text instead of an index out of range.
    const char* text = error >= 0 && error < kErrnoTexts ? texts[error].c_str() : "";
    ReportScriptErrorF(kErrSaveWriteFailed, true, {command, path.c_str(), error, text});
    return -1;
  }
  FreeDnoBuffers(-1);
  return 0;
}

// Slashes become backslashes before the separator test, so either kind is refused. The length
// limit applies to the name as given, without an added extension: slot1 becomes slot1.sd in the
// save folder.
int SaveFilePath(const std::string& name, std::string* path) {
  std::string lowered = name;
  ToLowerPath(&lowered);
  ReplaceCharSjis(&lowered, '/', '\\');
  if (lowered.size() > kMaxSaveNameBytes) {
    ReportScriptError(kErrSaveNameTooLong, true);
    return -1;
  }
  if (HasSjisSeparator(lowered)) {
    ReportScriptError(kErrSaveNameHasFolder, true);
    return -1;
  }
  if (!EndsWithNoCase(lowered, ".sd")) lowered += ".sd";
  *path = gSettings.save_folder + lowered;
  return 0;
}

int SaveFolderCreate() {
  const std::string& folder = gSettings.save_folder;
  int result = 0;
  for (size_t i = 0; i < folder.size(); i += SjisCharLength(folder, i)) {
    if (folder[i] != '\\' || i == 0 || folder[i - 1] == ':') continue;
    result = CreateFolder(folder.substr(0, i));
  }
  return result;
}

// Returns 1 with the record filled in, 0 after reporting that the DNO is missing, or -1 when the
// data is damaged. The record points into data and does not copy the payload, so data must outlive
// it.
int FindSavedRecord(const uint8_t* data, size_t size, int dno, const char* command,
                    const char* dno_arg, SavedRecord* record) {
  if (CheckSaveHeader(data, size) != 0) return -1;
  // The table entry of DNO 1 lies at byte 16. A DNO number out of range is treated like an absent
  // one.
  uint32_t offset = dno >= 1 && dno <= kDnoCount ? LoadU32(data + 12 + 4 * dno) : 0;
  if (offset == 0) {
    ReportScriptErrorF(kErrSaveDnoMissing, true, {command, dno_arg});
    return 0;
  }
  ByteReader in(data, size);
  // Skips the DNO number that opens the record, landing on the item header.
  in.Seek(uint64_t{offset} + 4);
  record->shape = in.U8();
  in.Skip(1);
  record->number = in.U16();
  record->packed_size = in.U32();
  record->raw_size = in.U32();
  if (in.Has(record->packed_size)) record->packed = data + in.pos;
  if (in.failed) {
    ReportScriptError(kErrSaveNotSaveFile, true);
    return -1;
  }
  return 1;
}

// The slot must be a valid index; it is not checked here. The record found points into the slot's
// buffer and is valid until that slot is written or loaded again.
int FindSlotRecord(int slot, int dno, const char* command, const char* dno_arg,
                   SavedRecord* record) {
  MemorySaveSlot& memory = gSaveData.slots[slot];
  if (memory.used == 0 || dno > kSlotHighestDno) {
    ReportScriptErrorF(kErrSaveDnoMissing, true, {command, dno_arg});
    return 0;
  }
  memory.cursor = 0;
  // The used length is passed, not the buffer's size, so offsets cannot lead into remains of an
  // earlier save.
  return FindSavedRecord(memory.bytes.data(), memory.used, dno, command, dno_arg, record);
}

// The output must be filled exactly: a stream that yields fewer bytes than the header promised
// fails just like one that cannot be decoded.
int SaveUncompress(const uint8_t* packed, size_t packed_size, uint8_t* out, size_t out_size,
                   SaveCompressor compressor) {
  if (compressor == kCompressVariable) {
    size_t length = out_size;
    if (!gVariableCodec.uncompress ||
        gVariableCodec.uncompress(reinterpret_cast<const char*>(packed), packed_size,
                                  reinterpret_cast<char*>(out), &length) != 0 ||
        length != out_size) {
      ErrorBox("", kSnappyErrorBox);
      return -1;
    }
    return 0;
  }
  uLongf length = out_size;
  if (uncompress(out, &length, packed, packed_size) != Z_OK || length != out_size) {
    ErrorBox("", "Uncompress Error.");
    return -1;
  }
  return 0;
}

// Shapes other than an image are inflated as variables. The payload is resized to the raw size, so
// one vector can serve several items in turn.
int SaveInflateItem(const SavedRecord& record, std::vector<uint8_t>* payload) {
  bool image = record.shape == kShapeImage;
  // Larger than any payload the engine writes, or than the packed bytes can expand to: refused
  // before memory is taken for it.
  uint64_t limit = image ? std::min(kMaxImagePayload, MaxInflatedSize(record.packed_size))
                         : std::min(uint64_t{kMaxSavedVariableBytes} + 12 + 4 * kMaxDimensions,
                                    MaxSnappyInflatedSize(record.packed_size));
  if (record.raw_size > limit) {
    ReportScriptError(kErrSavedTooLarge, true);
    return -1;
  }
  uint64_t stream_length = 0;
  // Only Snappy streams open with their raw length; for a zlib image the agreement is checked
  // after inflating.
  if (!image && (!SnappyRawLength(record.packed, record.packed_size, &stream_length) ||
                 stream_length != record.raw_size)) {
    ErrorBox("", kSnappyErrorBox);
    return -1;
  }
  try {
    payload->resize(record.raw_size);
  } catch (const std::bad_alloc&) {
    ErrorBox("", "[Load]メモリ不足エラーです。");
    return -1;
  }
  return SaveUncompress(record.packed, record.packed_size, payload->data(), payload->size(),
                        image ? kCompressImage : kCompressVariable);
}

// The payload's type and shape must match the live variable, which is not redeclared or resized to
// suit. Numbers are copied after every check has passed, while texts are set one by one, so a
// damaged text leaves the earlier elements already replaced.
int SaveRestoreVariable(uint32_t number, bool whole, int64_t element, const uint8_t* payload,
                        size_t size, const char* command, const char* file_text) {
  Variable* variable = FindVariable(number);
  if (!variable) {
    ReportScriptError(kErrVariableOutsideTable, true);
    return -1;
  }
  ByteReader in(payload, size);
  int32_t type = static_cast<int32_t>(in.U32());
  int32_t dimension_count = static_cast<int32_t>(in.U32());
  if (type != variable->type) {
    // A type that no save could hold is an internal error. A valid but different one is reported
    // with the command that declares the live variable's type.
    if (type < kVarTypeInt || type > kVarTypeString || in.failed)
      ReportScriptError(kErrInternal, true);
    else
      ReportScriptErrorF(kErrSaveTypeMismatch, true,
                         {command, DeclarationCommandName(variable->type)});
    return -1;
  }
  if (dimension_count < 0 || dimension_count > kMaxDimensions) {
    ReportScriptError(kErrInternal, true);
    return -1;
  }
  uint32_t dimensions[kMaxDimensions] = {};
  for (int d = 0; d < dimension_count; ++d) dimensions[d] = in.U32();
  uint32_t byte_count = in.U32();
  if (byte_count > kMaxSavedVariableBytes) {
    ReportScriptError(kErrSavedTooLarge, true);
    return -1;
  }
  // A whole variable needs the same number of dimensions, and a single element needs an item saved
  // without dimensions. A scalar has none, so it fits both ways.
  if (whole ? dimension_count != variable->dimension_count : dimension_count != 0) {
    ReportScriptError(kErrSaveWholeMismatch, true);
    return -1;
  }
  for (int d = 0; whole && d < dimension_count; ++d)
    if (dimensions[d] != variable->dimensions[d]) {
      ReportScriptError(kErrSaveDimensionMismatch, true);
      return -1;
    }
  int64_t first = whole ? 0 : element;
  int64_t count = whole ? variable->element_count : 1;
  // Checks the target range as well as the payload, so the copy below stays inside both.
  if (first < 0 || first + count > variable->element_count || in.Left() < byte_count) {
    ReportScriptError(kErrSaveDimensionMismatch, true);
    return -1;
  }
  if (type != kVarTypeString) {
    // The saved bytes must be exactly the elements they fill.
    if (byte_count != static_cast<uint64_t>(count) * 8) {
      ReportScriptError(kErrSaveDimensionMismatch, true);
      return -1;
    }
    if (byte_count == 0) return 0;
    void* target = type == kVarTypeInt ? static_cast<void*>(variable->ints + first)
                                       : static_cast<void*>(variable->doubles + first);
    std::memcpy(target, payload + in.pos, byte_count);
    return 0;
  }
  // A reader limited to the declared byte count keeps a text length from reaching past the
  // variable's own data.
  ByteReader texts(payload + in.pos, byte_count);
  for (int64_t i = first; i < first + count; ++i) {
    uint32_t length = texts.U32();
    if (length > kMaxSavedTextBytes || !texts.Has(length)) {
      ReportDamagedText(file_text);
      return -1;
    }
    VarSetStringBytes(number, i, reinterpret_cast<const char*>(texts.data + texts.pos), length);
    texts.Skip(length);
  }
  return 0;
}

// The group's payload is not compressed as a whole: it is a run of variable items, each with its
// own header and stream. Every item restores the variable of its own number, and an error stops
// the run with the earlier variables already changed.
int SaveRestoreGroup(const SavedRecord& record, const char* command, const char* file_text) {
  ByteReader in(record.packed, record.packed_size);
  std::vector<uint8_t> payload;
  while (in.Left() > 0) {
    SavedRecord item;
    item.shape = in.U8();
    in.Skip(1);
    item.number = in.U16();
    item.packed_size = in.U32();
    item.raw_size = in.U32();
    // A group may hold variables only; an image or another group inside it is refused.
    if (!in.Has(item.packed_size) || item.shape != kShapeVariable) {
      ReportScriptError(kErrSaveNotSaveFile, true);
      return -1;
    }
    item.packed = in.data + in.pos;
    in.Skip(item.packed_size);
    if (SaveInflateItem(item, &payload) != 0 ||
        SaveRestoreVariable(item.number, true, 0, payload.data(), payload.size(), command,
                            file_text) != 0)
      return -1;
  }
  return 0;
}

int SaveLoadMemorySlots(const SavedRecord& record) {
  ByteReader in(record.packed, record.packed_size);
  for (MemorySaveSlot& slot : gSaveData.slots) {
    uint32_t raw = in.U32();
    uint32_t packed = in.U32();
    // The slot is emptied before its data is examined, so a failed load leaves it empty. Slots
    // before it are already loaded, and those after it keep their contents.
    slot.cursor = 0;
    slot.used = 0;
    if (in.failed || !in.Has(packed)) {
      ErrorBox("", "Load Error.");
      return -1;
    }
    // An empty slot was saved without a stream, so the next slot's sizes follow directly.
    if (raw == 0) continue;
    if (raw > MaxInflatedSize(packed)) {
      ErrorBox("", "Load Error.");
      return -1;
    }
    try {
      if (slot.bytes.size() < raw) slot.bytes.resize(raw);
    } catch (const std::bad_alloc&) {
      ErrorBox("", "Load Error.");
      return -1;
    }
    uLongf length = raw;
    if (uncompress(slot.bytes.data(), &length, in.data + in.pos, packed) != Z_OK || length != raw) {
      ErrorBox("", "Load Error.");
      return -1;
    }
    in.Skip(packed);
    // Cuts a buffer that was larger than needed, so no bytes of the earlier save remain behind the
    // loaded ones.
    slot.bytes.resize(raw);
    slot.used = raw;
  }
  return 0;
}

// The pixels are not copied: image->pixels points into payload, which must stay alive and
// unchanged while the image is used.
bool ParseSavedImage(const std::vector<uint8_t>& payload, SavedImage* image) {
  if (payload.size() < 8 + kImageRecordSize || LoadU32(payload.data()) != kImageRecordSize) {
    ReportScriptError(kErrSavedImageDamaged, true);
    return false;
  }
  uint32_t pixel_bytes = LoadU32(payload.data() + 4);
  image->width = static_cast<int32_t>(LoadU32(payload.data() + 8 + kImageWidthAt));
  image->height = static_cast<int32_t>(LoadU32(payload.data() + 8 + kImageHeightAt));
  image->pixels = payload.data() + 8 + kImageRecordSize;
  if (image->width > kMaxSavedImageWidth) {
    ErrorBox("", "ＣＧサイズが大きすぎます。X=%d, Y=%d", {image->width, image->height});
    ReportScriptError(kErrOutOfMemory, true);
    return false;
  }
  // Negative sizes are clamped to 0 before the unsigned multiplication, where they would turn into
  // huge values, and are refused just below. A 640 by 480 picture expects 1228800 bytes.
  uint64_t expected =
      uint64_t(std::max(image->width, 0)) * 4 * uint64_t(std::max(image->height, 0));
  if (image->width < 0 || image->height < 0 || pixel_bytes != expected ||
      payload.size() - 8 - kImageRecordSize < expected) {
    ReportScriptError(kErrSavedImageDamaged, true);
    return false;
  }
  return true;
}

namespace {
// Types other than integer and float get the name of the text declaration.
const char* DeclarationCommandName(uint8_t type) {
  uint8_t code = type == kVarTypeInt     ? kCmdCodeVarDeclareInt
                 : type == kVarTypeFloat ? kCmdCodeVarDeclareFloat
                                         : kCmdCodeVarDeclareString;
  return CommandName(code);
}
}  // namespace

}  // namespace qv
