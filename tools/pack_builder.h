// The pack builder: writes pack files the engine reads, for game authors, tests and the demo.
// It shares the format code, the name hash and the name-length table with the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/pack_format.h"

namespace qv {

struct PackInput {
  std::string name;  // as the engine asks for it: lower case, '\' separators
  std::vector<uint8_t> data;
  uint8_t compression = 1;  // 0 stored, 1 zlib
  bool repair_trailer = true;
  std::optional<uint8_t> type;        // default: from the name's extension
  std::optional<uint32_t> name_hash;  // tests force hash collisions with it
};

// The bytes of a pack holding the inputs; false with a message for an input it cannot hold.
bool BuildPack(const std::vector<PackInput>& inputs, std::vector<uint8_t>* pack,
               std::string* error, uint32_t version = kPackVersion);

// Collects every file below a folder as inputs named by their path inside it.
bool CollectFolder(const std::string& folder, uint8_t compression, bool repair_trailer,
                   std::vector<PackInput>* inputs, std::string* error);

}  // namespace qv
