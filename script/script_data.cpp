/*
 * Turns the bytes of the engine's data files into the structures the script machine works from:
 * command definitions, the variable header, the script list, the label table and single scripts.
 * The parsers share one pattern: they read through a bounds-checked reader, test a record count
 * against the bytes left before sizing anything by it, and on damage report the file and return
 * -1. Results go only into the caller's structure, which may be partly filled after a failure, so
 * it is usable only after a 0. FindLabel searches the table that ParseLabelTable filled, and
 * DecodeScriptFile undoes the XOR on a script's sections before it reads them.
 */
#include "script/script_data.h"

#include <cstdio>

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/hashes.h"
#include "foundation/object_tree.h"

namespace qv {

namespace {

// Argument positions whose length field holds a target instruction instead of an expression:
// if (2nd and 3rd), else (2nd) and loop head (2nd).
bool HoldsTarget(uint8_t code, uint32_t position) {
  // Positions count from 1, as in the argument loop of DecodeScriptFile.
  return (code == kCmdCodeIf && (position == 2 || position == 3)) ||
         ((code == kCmdCodeElse || code == kCmdCodeLoopBegin) && position == 2);
}

// Returns -1 so that a parser can report and leave in one statement.
int Damaged(const char* file_name) {
  ReportErrorF(kErrFileUnreadable, true, {file_name});
  return -1;
}

}  // namespace

int ParseCommandDefs(const std::vector<uint8_t>& image, CommandDefs* defs) {
  ByteReader in(image.data(), image.size(), 8);
  uint32_t count = in.U32();
  in.Skip(4);
  defs->commands.clear();
  // Each command takes at least two bytes; a count beyond that is damage, not a size to reserve.
  if (in.failed || count > in.Left() / 2) return Damaged(kCommandDefsFile);
  defs->commands.resize(count);
  for (CommandDef& command : defs->commands) {
    command.name = in.Text();
    uint8_t arg_count = in.U8();
    command.args.resize(arg_count);
    for (ArgDef& arg : command.args) {
      arg.name = in.Text();
      arg.value_kind = in.U8();
      arg.check_kind = in.U8();
    }
    if (in.failed) return Damaged(kCommandDefsFile);
  }
  for (std::string& text : defs->errno_texts) text = in.Text();
  if (!in.Has(kKeyTableBytes)) return Damaged(kCommandDefsFile);
  std::copy(image.data() + in.pos, image.data() + in.pos + kKeyTableBytes, defs->key_table.begin());
  return 0;
}

int ParseVariableHeader(const std::vector<uint8_t>& image, VariableHeader* header) {
  ByteReader in(image.data(), image.size(), 4);
  uint32_t version = in.U32();
  header->highest_variable = in.U32();
  header->script_count = in.U32();
  // Tested before the version, so a variable number out of range is reported as damage even when
  // the version differs too.
  if (in.failed || header->highest_variable > kHighestVariableNumber)
    return Damaged(kVariableHeaderFile);
  if (version != kDataVersion) {
    ReportError(kErrDataVersion, true);
    return -1;
  }
  return 0;
}

int ParseScriptList(const std::vector<uint8_t>& image, ScriptList* list) {
  ByteReader in(image.data(), image.size(), 8);
  uint32_t count = in.U32();
  // A record takes at least 28 bytes, with an empty name: number 4, length 4, skipped 16, value 4.
  if (in.failed || count > in.Left() / 28) return Damaged(kScriptListFile);
  list->names.assign(count, "");
  list->values.clear();
  for (uint32_t k = 0; k < count; ++k) {
    int32_t number = static_cast<int32_t>(in.U32());
    uint32_t length = in.U32();
    std::string name = in.Bytes(length);
    in.Skip(16);
    uint32_t value = in.U32();
    if (in.failed) return Damaged(kScriptListFile);
    if (number < 0 || static_cast<uint32_t>(number) >= count) {
      ReportError(kErrScriptNumberOutside, true);
      return -1;
    }
    // Names are placed by script number, values stay in record order. A number that occurs twice
    // keeps its last name, and one that never occurs keeps an empty name.
    list->names[number] = std::move(name);
    list->values.push_back(value);
  }
  return 0;
}

int ParseLabelTable(const std::vector<uint8_t>& image, LabelTable* table) {
  ByteReader in(image.data(), image.size(), 8);
  uint32_t count = in.U32();
  for (uint32_t& start : table->buckets) start = in.U32();
  table->buckets[0] = 0;
  // The smallest label record is 13 bytes: name length 1, hash 4, instruction 4, script 2 and the
  // two depths 1 each.
  if (in.failed || count > in.Left() / 13) return Damaged(kLabelFile);
  table->labels.assign(count, LabelRecord());
  for (LabelRecord& label : table->labels) {
    label.name = in.Bytes(in.U8());
    label.hash = in.U32();
    label.instruction = in.U32();
    label.script = in.U16();
    label.block_depth = static_cast<int8_t>(in.U8());
    label.loop_depth = static_cast<int8_t>(in.U8());
    if (in.failed) return Damaged(kLabelFile);
  }
  return 0;
}

int FindLabel(const LabelTable& table, std::string_view name) {
  uint32_t hash = MurmurHash2(name.data(), name.size());
  // The top eight bits of the hash pick the bucket: hash 0xAB001234 starts at buckets[171]. The
  // scan runs on to the end of the table, not of the bucket, so a label is found only at or after
  // its bucket's start. A start beyond the table finds nothing.
  uint32_t start = table.buckets[hash >> 24];
  for (size_t i = start; i < table.labels.size(); ++i) {
    const LabelRecord& label = table.labels[i];
    // The hash is compared first because it is cheap; the name then tells apart labels whose
    // hashes collide.
    if (label.hash == hash && label.name == name) return static_cast<int>(i);
  }
  return -1;
}

// XOR is its own inverse, so a second call with the same key restores the bytes. The four key
// bytes repeat: byte 5 of a section uses key[1].
void ApplyScriptKey(uint8_t* section, size_t size, const std::array<uint8_t, 4>& key) {
  for (size_t j = 0; j < size; ++j) section[j] ^= key[j & 3];
}

std::string ScriptFileName(uint32_t script_number) {
  char name[32];
  // Script 7 gives qvbin\qvt00007.qbn. Even a ten-digit number fits the 32 bytes.
  std::snprintf(name, sizeof name, "qvbin\\qvt%05u.qbn", script_number);
  return name;
}

int DecodeScriptFile(std::vector<uint8_t> image, const std::array<uint8_t, 4>& key,
                     const std::string& file_name, DecodedScript* script) {
  ByteReader header(image.data(), image.size(), 8);
  uint32_t count = header.U32();
  uint64_t sizes[4];
  for (uint64_t& size : sizes) size = header.U32();
  if (header.failed) return Damaged(file_name.c_str());
  // Summed in 64 bits, so four large 32-bit sizes cannot wrap round to a small total and pass the
  // check below.
  uint64_t total = kScriptHeaderBytes + sizes[0] + sizes[1] + sizes[2] + sizes[3];
  if (total > image.size() || static_cast<uint64_t>(count) * kInstructionBytes > sizes[0] ||
      static_cast<uint64_t>(count) * 4 > sizes[3])
    return Damaged(file_name.c_str());

  size_t offsets[4];
  size_t at = kScriptHeaderBytes;
  for (int i = 0; i < 4; ++i) {
    offsets[i] = at;
    // Each section is keyed on its own, so the key starts again at key[0] even when the section
    // before it has a length that is no multiple of 4. The image was taken by value, so this
    // changes only the local copy.
    ApplyScriptKey(image.data() + at, sizes[i], key);
    at += sizes[i];
  }

  script->instruction_count = count;
  script->command_codes.resize(count);
  script->arg_counts.resize(count);
  script->words.resize(count);
  script->first_arg.resize(count);
  script->line_numbers.resize(count);
  size_t arg_total = 0;
  ByteReader instructions(image.data(), offsets[0] + sizes[0], offsets[0]);
  ByteReader lines(image.data(), offsets[3] + sizes[3], offsets[3]);
  for (uint32_t i = 0; i < count; ++i) {
    script->command_codes[i] = instructions.U8();
    script->arg_counts[i] = instructions.U8();
    // The high byte comes first in the file: 0x01, 0x02 gives 258. It is read in its own statement
    // because the operands of | have no fixed order of evaluation.
    uint8_t high = instructions.U8();
    script->words[i] = static_cast<uint16_t>((high << 8) | instructions.U8());
    // Codes beyond the command table and more than 99 arguments have no place to go.
    if (script->command_codes[i] >= kCommandCodes || script->arg_counts[i] > kMaxArgsPerInstruction)
      return Damaged(file_name.c_str());
    // A running sum: argument counts 2, 0, 3 give first arguments 0, 2, 2 and a total of 5.
    script->first_arg[i] = static_cast<uint32_t>(arg_total);
    arg_total += script->arg_counts[i];
    script->line_numbers[i] = lines.U32();
  }
  // The total is known only after all instructions are read, and must fit the record section
  // before the array is sized by it.
  if (arg_total * kArgRecordBytes > sizes[1]) return Damaged(file_name.c_str());

  script->args.resize(arg_total);
  ByteReader records(image.data(), offsets[1] + sizes[1], offsets[1]);
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t p = 1; p <= script->arg_counts[i]; ++p) {
      ArgRecord& arg = script->args[script->first_arg[i] + p - 1];
      arg.id = records.U8();
      arg.unused = records.U8();
      arg.evaluator_type = records.U8();
      arg.assign_op = records.U8();
      arg.expr_length = records.U32();
      arg.expr_offset = records.U32();
      if (arg.id > kMaxArgsPerInstruction) return Damaged(file_name.c_str());
      // Every expression must lie inside the pool, checked once here rather than at each run;
      // the records that hold a block's or loop's target instruction hold no expression.
      if (!HoldsTarget(script->command_codes[i], p) &&
          static_cast<uint64_t>(arg.expr_offset) + arg.expr_length > sizes[2])
        return Damaged(file_name.c_str());
    }
  }
  // Copied whole, so the expr_offset of an argument counts from the start of this pool.
  script->expr_pool.assign(image.begin() + static_cast<std::ptrdiff_t>(offsets[2]),
                           image.begin() + static_cast<std::ptrdiff_t>(offsets[2] + sizes[2]));
  return 0;
}

}  // namespace qv
