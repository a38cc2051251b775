// Game data appended to the executable.
//
// Resource "QV_RES" 201 holds the size of the executable without appended data (O); 4 means none.
// At O stand the marker "QVER", the pack's start as an offset from O, the size of a preview bitmap
// (non-zero makes the program a screen saver), a reserved word, the preview BMP file and the pack.
// Appended data hides loose files and packs in the data folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

inline constexpr char kAppendedResourceType[] = "QV_RES";
inline constexpr uint32_t kAppendedResourceId = 201;
inline constexpr uint32_t kNoAppendedData = 4;  // the resource value of a plain executable
inline constexpr char kAppendedMarker[4] = {'Q', 'V', 'E', 'R'};
inline constexpr size_t kAppendedHeaderBytes = 16;

struct AppendedDataInfo {
  uint32_t exe_size = 0;      // O
  uint32_t pack_offset = 0;   // P, from O
  uint32_t preview_size = 0;  // S
};

extern AppendedDataInfo gAppendedData;
void ResetAppendedData();

// Decides from the resource value, the executable's size and the 16 bytes at O (null when they
// could not be read): -1 the resource is 0 (the program must end), 0 no appended data, 1 present.
int ClassifyAppendedData(uint32_t resource_value, uint64_t file_size, const uint8_t* header,
                         AppendedDataInfo* info);

// Where the preview bitmap starts in a program of file_size bytes: false when the file cannot hold
// the preview the header names (its size comes from the file: damaged data, not memory to
// reserve).
bool AppendedPreviewStart(const AppendedDataInfo& info, uint64_t file_size, uint64_t* start);

// The preview bitmap of a screen saver: a 24-bit uncompressed BMP file image. Returns false when
// the image is not one or is shorter than its pixels need.
struct PreviewBitmap {
  int32_t width = 0;
  int32_t height = 0;
  size_t pixel_offset = 0;  // of the bottom-up rows, each padded to 4 bytes
};
bool ParsePreviewBitmap(const std::vector<uint8_t>& image, PreviewBitmap* out);

}  // namespace qv
