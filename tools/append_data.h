// Appending a game's pack (and, for a screen saver, its preview bitmap) to an engine program, so
// the game ships as one file.
//
// The engine learns where its own program ends from resource "QV_RES" 201: a 4-byte size, 4 in a
// plain engine. The tool copies the program, writes the program's size into that resource, and
// adds the block the engine looks for there: "QVER", the pack's start (from the block), the
// preview's size, a reserved word, the preview BMP file and the pack. Before anything is written
// it checks what the engine would otherwise trip over at start-up: a program that is not an
// engine or already carries a game, a preview the engine cannot show, a file that is not a pack.
// The output is written beside its final name and renamed into place, so a failed run leaves
// neither a half-written game nor a damaged input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/appended_data.h"

namespace qv {

// The block's header fields are 32-bit offsets from the program's end, and the program's size
// itself is stored in 32 bits: a program of 4 GiB or more, or a preview that pushes the pack's
// start past 4 GiB, cannot be described and is refused.
inline constexpr uint64_t kMaxAppendedField = 0xffffffffu;

// The output up to the pack: the engine program (without its old appended data when `replace`
// is set) with its QV_RES value patched, the block header and the preview (null for none).
int BuildAppendedHead(std::span<const uint8_t> exe, const std::vector<uint8_t>* preview,
                      bool replace, std::vector<uint8_t>* head, std::string* error);

// 0 when the bytes start like a pack file.
int CheckPackStart(std::span<const uint8_t> pack_start, std::string* error);

// 0 when `preview` is a bitmap the engine can show as a screen saver preview.
int CheckPreviewBitmap(const std::vector<uint8_t>& preview, std::string* error);

// The whole output in memory: BuildAppendedHead followed by the pack.
int BuildAppendedExe(std::span<const uint8_t> exe, std::span<const uint8_t> pack,
                     const std::vector<uint8_t>* preview, bool replace, std::vector<uint8_t>* out,
                     std::string* error);

// Reads an engine program the way the engine does at start-up: 1 with `info` filled when a
// block is appended, 0 when none is, negative when the program is damaged or its block points
// past the end of the file.
int FindAppendedData(std::span<const uint8_t> image, AppendedDataInfo* info, std::string* error);

struct AppendRequest {
  std::string engine_path;
  std::string pack_path;
  std::string preview_path;  // empty: no preview
  std::string output_path;
  bool replace = false;
};

// Reads the files, checks them, and writes the output through a temporary file beside it. The
// pack is copied in pieces, so its size does not bound the tool's memory. Messages name the file
// at fault.
int AppendDataFiles(const AppendRequest& request, std::string* error);

}  // namespace qv
