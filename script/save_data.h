// Save data. A script saves in two steps: each save command serialises one variable, a group of
// variables or an image object into one of 1024 numbered in-memory blobs (the DNOs), and a save
// command with a file name or a memory slot then writes every filled DNO at once, into a save file
// (merged with the DNOs the file already holds) or into one of 500 memory slots, and empties them
// all. Loading reads one DNO back from a file or a slot.
//
// Save file, little-endian: "QVSD", u32 version, u32 record count, u32 1024, a table of 1024 u32
// record offsets (0: the file has no such DNO), then the records from offset 4112, each a u32 DNO
// number and the DNO's blob. A memory slot holds the same layout, restricted to DNOs 1..1022.
// Blob and item header: u8 shape, u8 1, i16 variable number (or 0), u32 packed size, u32 raw size.
// Variables compress through the QVSnp library, images through zlib level 9, the memory slots
// packed into DNO 1024 through zlib level 1.
//
// A file is never patched in place: the new bytes are built in memory and written through a
// temporary file that replaces the old one only when complete, so a failed save leaves the old
// file as it was. Files and slots are untrusted: every count, offset and size is checked against
// the bytes that are there before it is used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "script/variables.h"

namespace qv {

inline constexpr int kDnoCount = 1024;
inline constexpr int kSlotsDno = 1024;        // the DNO the memory slots are packed into
inline constexpr int kSlotHighestDno = 1022;  // a slot keeps DNOs 1..1022
inline constexpr int kMemorySlotCount = 500;
inline constexpr int64_t kSlotsToDnoValue = 99999;  // slot argument that packs the slots
inline constexpr uint32_t kSaveVersion = 481;       // 108040 for another
inline constexpr size_t kSaveTableOffset = 16;
inline constexpr size_t kSaveRecordsOffset = 4112;
inline constexpr size_t kItemHeaderSize = 12;
inline constexpr size_t kSlotMinimumSize = 51200;
inline constexpr uint32_t kMaxSavedVariableBytes = 40000000;  // 108070 beyond
inline constexpr uint32_t kMaxSavedTextBytes = 4096;          // a longer text refuses the file
inline constexpr uint32_t kImageRecordSize = 1600;            // 108110 for another
inline constexpr size_t kImageWidthAt = 120;                  // inside the image record
inline constexpr size_t kImageHeightAt = 124;
inline constexpr size_t kMaxSaveNameBytes = 32;       // 102160 beyond
inline constexpr int32_t kMaxSavedImageWidth = 8192;  // a wider saved image is refused (100010)

enum ItemShape : uint8_t { kShapeVariable = 0, kShapeImage = 1, kShapeGroup = 2 };
enum SaveCompressor : uint8_t { kCompressVariable, kCompressImage, kCompressSlots };

// The variable compressor's entries, as the QVSnp library exports them; whoever loads the library
// installs them. A missing entry refuses saves and loads of variables with a box.
struct VariableCodec {
  size_t (*compressed_length)(size_t source_length) = nullptr;
  int (*compress)(const char* source, size_t source_length, char* destination,
                  size_t* destination_length) = nullptr;
  int (*uncompress)(const char* source, size_t source_length, char* destination,
                    size_t* destination_length) = nullptr;
};
extern VariableCodec gVariableCodec;

struct MemorySaveSlot {
  std::vector<uint8_t> bytes;  // capacity = bytes.size()
  size_t used = 0;             // 0: never written (or emptied by a load)
  size_t cursor = 0;
};

struct SaveDataState {
  std::array<std::vector<uint8_t>, kDnoCount + 1> dnos;  // [n]: the blob of DNO n; empty = empty
  std::array<MemorySaveSlot, kMemorySlotCount> slots;
  std::vector<uint8_t> scratch;  // one item's payload before compression
  std::vector<uint8_t> packed;   // one item compressed, before it joins its blob
};
extern SaveDataState gSaveData;

// Empties one DNO, or all 1024 with -1.
void FreeDnoBuffers(int dno);
// Empties the DNOs and the slots (tests, shutdown).
void ResetSaveData();

// Bytes an item of the variable (whole, or the one element) takes uncompressed, header included.
uint64_t DnoMeasureVariable(uint32_t number, bool whole, int64_t element);
// The variable payload of a whole variable, or of one element.
void DnoSerializeVariable(uint32_t number, bool whole, int64_t element, std::vector<uint8_t>* out);
// The image payload: u32 1600, u32 pixel bytes, the record with width and height, the pixels.
void DnoSerializeImage(int32_t width, int32_t height, const uint8_t* pixels,
                       std::vector<uint8_t>* out);

// Fill an empty DNO. 0, or -1 after a box (no memory, no compressor).
int DnoStoreVariable(int dno, uint32_t number, bool whole, int64_t element);
int DnoStoreImage(int dno, int32_t width, int32_t height, const uint8_t* pixels);
// Every script variable of the type and attribute, whole, in number order.
int DnoStoreGroup(int dno, uint8_t type, uint8_t attribute);
// Rebuilds DNO 1024 from the 500 memory slots. 0 (also after the box of a compression failure,
// which leaves DNO 1024 empty).
int DnoCompress();

// Writes DNOs 1..1022 into memory slot k and empties every DNO. 0, or -1 after a box.
int SaveWriteSlot(int slot);
// The bytes of the save file after a save: `old` is the file's bytes (null: there is none). 0, or
// -1 after reporting damage of the old file (108030, 108040, the box of a bad DNO number).
int BuildSaveFile(const std::vector<uint8_t>* old, std::vector<uint8_t>* out);
// Merges the filled DNOs into the file `path` and empties them. 0, or -1 after reporting (102140
// names `command` and `path` when the file cannot be written; the old file is then unchanged).
int SaveWriteFile(const std::string& path, const char* command);

// The path of a save file from a script's name: lower-cased, '/' as '\', at most 32 bytes (102160),
// no folder separator (102150), ".sd" appended unless there; below the save folder. 0 or -1.
int SaveFilePath(const std::string& name, std::string* path);
// Creates the save folder level by level (relative to the working folder when it is relative).
int SaveFolderCreate();

// One record as found in a file's or slot's bytes.
struct SavedRecord {
  uint8_t shape = 0;
  uint16_t number = 0;  // the variable number of a single variable item
  uint32_t raw_size = 0;
  const uint8_t* packed = nullptr;
  uint32_t packed_size = 0;
};
// Finds DNO n in save-file bytes. 1 found; 0 when absent (102110 names `command` and
// `dno_arg`); -1 after reporting damage (108030, 108040).
int FindSavedRecord(const uint8_t* data, size_t size, int dno, const char* command,
                    const char* dno_arg, SavedRecord* record);
// The same over memory slot k (an unwritten slot holds no DNO).
int FindSlotRecord(int slot, int dno, const char* command, const char* dno_arg,
                   SavedRecord* record);

// Inflates `packed` into exactly `out_size` bytes. 0, or -1 after the box of its compressor.
int SaveUncompress(const uint8_t* packed, size_t packed_size, uint8_t* out, size_t out_size,
                   SaveCompressor compressor);
// Inflates a single item's payload (raw size checked first). 0 or -1 after reporting.
int SaveInflateItem(const SavedRecord& record, std::vector<uint8_t>* payload);

// Restores a variable payload into the variable (whole, or the one element). `file_text` names the
// file in the box of a damaged text. 0 or -1 after reporting.
int SaveRestoreVariable(uint32_t number, bool whole, int64_t element, const uint8_t* payload,
                        size_t size, const char* command, const char* file_text);
// Restores every variable of a group record, each whole into the variable its header names.
int SaveRestoreGroup(const SavedRecord& record, const char* command, const char* file_text);
// Reads the memory slots back from the DNO 1024 record of a file. 0 or -1 after a box.
int SaveLoadMemorySlots(const SavedRecord& record);

// The parts of an image payload; false when its record is not 1600 bytes (108110), the image is
// too wide (its box, then 100010), or the pixel byte count is not width x 4 x height or more than
// the payload holds (108110).
struct SavedImage {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* pixels = nullptr;  // width x 4 x height bytes
};
bool ParseSavedImage(const std::vector<uint8_t>& payload, SavedImage* image);

}  // namespace qv
