/*
 * Lays out the engine's data files in memory: each writer starts a byte vector with a four-byte
 * magic and a version, adds counts or sizes, then appends its records and returns the vector. The
 * writers share no state and can run in any order. Only WriteLabelTable reorders its input, and
 * only EncodeScriptFile passes bytes through a key.
 */
#include "tools/script_files.h"

#include <algorithm>

#include "foundation/byte_reader.h"
#include "foundation/hashes.h"

namespace qv {

namespace {

void PutU8(std::vector<uint8_t>* out, uint8_t value) { out->push_back(value); }
void PutText(std::vector<uint8_t>* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
  out->push_back(0);
}
// Byte by byte: GCC 12 warns wrongly about a range inserted into an empty vector.
void PutMagic(std::vector<uint8_t>* out, const char magic[4]) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(magic[i]));
}
void PutHeader(std::vector<uint8_t>* out, const char magic[4]) {
  PutMagic(out, magic);
  PutU32(out, kDataVersion);
}

}  // namespace

std::vector<uint8_t> WriteCommandDefs(const CommandDefs& defs) {
  std::vector<uint8_t> out;
  PutHeader(&out, "QVC\0");
  PutU32(&out, static_cast<uint32_t>(defs.commands.size()));
  PutU32(&out, 0);
  for (const CommandDef& command : defs.commands) {
    PutText(&out, command.name);
    PutU8(&out, static_cast<uint8_t>(command.args.size()));
    for (const ArgDef& arg : command.args) {
      PutText(&out, arg.name);
      PutU8(&out, arg.value_kind);
      PutU8(&out, arg.check_kind);
    }
  }
  // Neither these texts nor the key table has a count in front, so a reader has to know both sizes
  // beforehand.
  for (const std::string& text : defs.errno_texts) PutText(&out, text);
  out.insert(out.end(), defs.key_table.begin(), defs.key_table.end());
  return out;
}

std::vector<uint8_t> WriteVariableHeader(uint32_t highest_variable, uint32_t script_count,
                                         uint32_t version) {
  std::vector<uint8_t> out;
  PutMagic(&out, "QVT\0");
  PutU32(&out, version);
  PutU32(&out, highest_variable);
  PutU32(&out, script_count);
  return out;
}

std::vector<uint8_t> WriteScriptList(const std::vector<std::string>& names,
                                     const std::vector<uint32_t>& values) {
  std::vector<uint8_t> out;
  PutHeader(&out, "QVL\0");
  PutU32(&out, static_cast<uint32_t>(names.size()));
  for (size_t n = 0; n < names.size(); ++n) {
    PutU32(&out, static_cast<uint32_t>(n));
    PutU32(&out, static_cast<uint32_t>(names[n].size()));
    out.insert(out.end(), names[n].begin(), names[n].end());
    out.insert(out.end(), 16, 0);
    // A shorter values list is allowed: scripts beyond its end get 0.
    PutU32(&out, n < values.size() ? values[n] : 0);
  }
  return out;
}

std::vector<uint8_t> WriteLabelTable(std::vector<LabelRecord> labels,
                                     std::vector<LabelRecord>* written) {
  for (LabelRecord& label : labels) label.hash = MurmurHash2(label.name.data(), label.name.size());
  // Only the top byte of the hash is compared, because it picks the bucket. The sort is stable, so
  // labels in one bucket keep the order they came in.
  std::stable_sort(labels.begin(), labels.end(), [](const LabelRecord& a, const LabelRecord& b) {
    return (a.hash >> 24) < (b.hash >> 24);
  });
  std::array<uint32_t, 256> buckets{};
  uint32_t index = 0;
  for (uint32_t top = 0; top < 256; ++top) {
    while (index < labels.size() && (labels[index].hash >> 24) < top) ++index;
    // Top bytes 00, 02, 02 give starts 0, 1, 1 and then 3 up to the end. A bucket is empty when
    // the next one starts at the same index, and with no labels all starts are 0.
    buckets[top] = index;
  }
  std::vector<uint8_t> out;
  PutHeader(&out, "QVB\0");
  PutU32(&out, static_cast<uint32_t>(labels.size()));
  for (uint32_t start : buckets) PutU32(&out, start);
  for (const LabelRecord& label : labels) {
    PutU8(&out, static_cast<uint8_t>(label.name.size()));
    out.insert(out.end(), label.name.begin(), label.name.end());
    PutU32(&out, label.hash);
    PutU32(&out, label.instruction);
    PutU16(&out, label.script);
    PutU8(&out, static_cast<uint8_t>(label.block_depth));
    PutU8(&out, static_cast<uint8_t>(label.loop_depth));
  }
  // The caller gets the labels in file order with their hashes filled in.
  if (written) *written = labels;
  return out;
}

std::vector<uint8_t> EncodeScriptFile(const DecodedScript& script, const std::array<uint8_t, 4>& key) {
  std::vector<uint8_t> sections[4];
  // The instruction fields come from parallel arrays, each of which must hold at least
  // instruction_count entries.
  for (uint32_t i = 0; i < script.instruction_count; ++i) {
    PutU8(&sections[0], script.command_codes[i]);
    PutU8(&sections[0], script.arg_counts[i]);
    // The word goes out high byte first: 0x1046 becomes 10, then 46.
    PutU8(&sections[0], static_cast<uint8_t>(script.words[i] >> 8));
    PutU8(&sections[0], static_cast<uint8_t>(script.words[i]));
    PutU32(&sections[3], script.line_numbers[i]);
  }
  for (const ArgRecord& arg : script.args) {
    PutU8(&sections[1], arg.id);
    PutU8(&sections[1], arg.unused);
    PutU8(&sections[1], arg.evaluator_type);
    PutU8(&sections[1], arg.assign_op);
    PutU32(&sections[1], arg.expr_length);
    PutU32(&sections[1], arg.expr_offset);
  }
  sections[2] = script.expr_pool;
  std::vector<uint8_t> out;
  PutMagic(&out, "QVS\0");
  PutU32(&out, kDataVersion);
  PutU32(&out, script.instruction_count);
  // ApplyScriptKey below works on each section separately and in place, so these sizes stay right,
  // and the header itself is written without the key.
  for (const auto& section : sections) PutU32(&out, static_cast<uint32_t>(section.size()));
  PutU32(&out, 0);
  for (auto& section : sections) {
    ApplyScriptKey(section.data(), section.size(), key);
    out.insert(out.end(), section.begin(), section.end());
  }
  return out;
}

}  // namespace qv
