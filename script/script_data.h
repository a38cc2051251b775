// The compiled data files of a game (in "qvbin"): command definitions, the variable-table header,
// the script list, the labels and the compiled scripts.
//
// These files come from the script compiler, but they are data like any other: every count,
// length and offset is checked against the file before it is used, and a file that does not hold
// what it claims is refused with error 104010 naming it, so a damaged game stops with a message
// instead of running into memory it does not own. A compiled script is checked whole when it
// loads (instructions, argument records, expression ranges, line numbers), so running it only
// indexes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/command_codes.h"

namespace qv {

inline constexpr uint32_t kDataVersion = 481;
inline constexpr int kErrnoTexts = 37;
inline constexpr size_t kKeyTableBytes = 256;
inline constexpr size_t kScriptHeaderBytes = 32;
inline constexpr size_t kInstructionBytes = 4;
inline constexpr size_t kArgRecordBytes = 12;
inline constexpr size_t kLabelFileHeaderBytes = 1036;
inline constexpr uint8_t kMaxArgsPerInstruction = 99;  // positions 1..99, ids 0..99
inline constexpr const char* kCommandDefsFile = "qvbin\\qvc.qbn";
inline constexpr const char* kVariableHeaderFile = "qvbin\\qvt.qbn";
inline constexpr const char* kScriptListFile = "qvbin\\qvt_list.qbn";
inline constexpr const char* kVariableDefsFile = "qvbin\\qvv.qbn";
inline constexpr const char* kLabelFile = "qvbin\\qvl.qbn";

struct ArgDef {
  std::string name;
  uint8_t value_kind;  // 0 number, 1 string, 2 raw expression, other: not evaluated
  uint8_t check_kind;  // 0 none, 1..28 range checks
};

struct CommandDef {
  std::string name;
  std::vector<ArgDef> args;  // indexed by argument id
};

struct CommandDefs {
  std::vector<CommandDef> commands;  // indexed by command code
  std::array<std::string, kErrnoTexts> errno_texts;
  std::array<uint8_t, kKeyTableBytes> key_table{};
};

// Variable definitions and expressions name variables in 16 bits: a table beyond them is damage.
inline constexpr uint32_t kHighestVariableNumber = 0xFFFF;

struct VariableHeader {
  uint32_t highest_variable = 0;  // N: variables 0..N, at most kHighestVariableNumber
  uint32_t script_count = 0;
};

struct ScriptList {
  std::vector<std::string> names;  // by script number
  std::vector<uint32_t> values;    // in record order
};

struct LabelRecord {
  std::string name;
  uint32_t hash = 0;
  uint32_t instruction = 0;
  uint16_t script = 0;
  int8_t block_depth = 0;
  int8_t loop_depth = 0;
};

struct LabelTable {
  std::vector<LabelRecord> labels;
  std::array<uint32_t, 256> buckets{};  // first label index per top byte of the hash
};

// One argument of an instruction, as stored (12 bytes); the loader rewrites some of them.
struct ArgRecord {
  uint8_t id;
  uint8_t unused;
  uint8_t evaluator_type;  // 1..4
  uint8_t assign_op;       // 0 set, 1 add, 2 subtract, 3 multiply, 4 divide, 5..8 assignment only
  uint32_t expr_length;
  uint32_t expr_offset;  // from the start of the expression pool
};
static_assert(sizeof(ArgRecord) == kArgRecordBytes, "argument records are stored as they are");

// A compiled script, decoded from its file (sections XORed back with the script key) and checked:
// every instruction's argument records lie in the argument section and every expression inside
// the expression pool.
struct DecodedScript {
  uint32_t instruction_count = 0;
  std::vector<uint8_t> command_codes;
  std::vector<uint8_t> arg_counts;
  std::vector<uint16_t> words;      // the two stored bytes read big-endian (call and return)
  std::vector<uint32_t> first_arg;  // per instruction: index of its first argument record
  std::vector<ArgRecord> args;      // all argument records in instruction order
  std::vector<uint8_t> expr_pool;
  std::vector<uint32_t> line_numbers;
};

// Parsers. Each returns 0, or -1 after reporting (104010 for a damaged file, or the file's own
// error: 105000 wrong version, 901030 a script number out of range).
int ParseCommandDefs(const std::vector<uint8_t>& image, CommandDefs* defs);
int ParseVariableHeader(const std::vector<uint8_t>& image, VariableHeader* header);
int ParseScriptList(const std::vector<uint8_t>& image, ScriptList* list);
int ParseLabelTable(const std::vector<uint8_t>& image, LabelTable* table);
int DecodeScriptFile(std::vector<uint8_t> image, const std::array<uint8_t, 4>& key,
                     const std::string& file_name, DecodedScript* script);

// The label index for a name, or -1.
int FindLabel(const LabelTable& table, std::string_view name);

// XORs a section with the script key (the same operation encodes and decodes).
void ApplyScriptKey(uint8_t* section, size_t size, const std::array<uint8_t, 4>& key);

// "qvbin\qvt%05d.qbn".
std::string ScriptFileName(uint32_t script_number);

}  // namespace qv
