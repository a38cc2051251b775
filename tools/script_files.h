// Writers of the compiled data files, the inverse of the engine's parsers: the compiled-script
// writer, tests and the demo game produce their "qvbin" files with these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "script/script_data.h"

namespace qv {

std::vector<uint8_t> WriteCommandDefs(const CommandDefs& defs);
std::vector<uint8_t> WriteVariableHeader(uint32_t highest_variable, uint32_t script_count,
                                         uint32_t version = kDataVersion);
// Records in script-number order.
std::vector<uint8_t> WriteScriptList(const std::vector<std::string>& names,
                                     const std::vector<uint32_t>& values);
// Labels are written grouped by the top byte of their hash, with the bucket starts; the hashes
// are computed from the names. The result's label order is returned in `written` when given.
std::vector<uint8_t> WriteLabelTable(std::vector<LabelRecord> labels,
                                     std::vector<LabelRecord>* written = nullptr);
// A compiled script file, its sections encoded with the key.
std::vector<uint8_t> EncodeScriptFile(const DecodedScript& script, const std::array<uint8_t, 4>& key);

}  // namespace qv
