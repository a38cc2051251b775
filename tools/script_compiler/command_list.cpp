/*
 * Turns the compile-time command table of the header into the definitions the engine reads, and
 * answers lookups in that table and in the one of system variables. BuildCommandDefs copies each
 * row to the slot of its code, then widens the call and return commands with their numbered
 * parameters, and last fills the error texts and the key codes. The lookups scan the tables from
 * the start and return pointers into them, which stay valid for the whole run.
 */
#include "tools/script_compiler/command_list.h"

#include "input/input.h"
#include "script/system_vars.h"

#include <string>

namespace qv {

namespace {

// The runtime library's texts for file-error codes 0..36, which save data shows when a file
// operation fails.
constexpr const char* kFileErrorTexts[kErrnoTexts] = {
    "No error",
    "Operation not permitted",
    "No such file or directory",
    "No such process",
    "Interrupted function call",
    "Input/output error",
    "No such device or address",
    "Arg list too long",
    "Exec format error",
    "Bad file descriptor",
    "No child processes",
    "Resource temporarily unavailable",
    "Not enough space",
    "Permission denied",
    "Bad address",
    "Unknown error",
    "Resource device",
    "File exists",
    "Improper link",
    "No such device",
    "Not a directory",
    "Is a directory",
    "Invalid argument",
    "Too many open files in system",
    "Too many open files",
    "Inappropriate I/O control operation",
    "Unknown error",
    "File too large",
    "No space left on device",
    "Invalid seek",
    "Read-only file system",
    "Too many links",
    "Broken pipe",
    "Domain error",
    "Result too large",
    "Unknown error",
    "Resource deadlock avoided",
};

// The call's parameters and the return's values: i1..i16, d1..d16 and s1..s16 at their ids.
void AddCallValues(CommandDef* command, uint8_t first_int, uint8_t first_double, uint8_t first_text,
                   uint8_t arg_count) {
  // Growing the list keeps what the table row put there, such as gosub's label at id 0. arg_count
  // must reach past the last id of all three groups.
  command->args.resize(arg_count);
  for (int i = 1; i <= kCallValuesPerKind; ++i) {
    command->args[first_int + i - 1] = {"i" + std::to_string(i), kArgNumber, 0};
    command->args[first_double + i - 1] = {"d" + std::to_string(i), kArgRaw, 0};
    command->args[first_text + i - 1] = {"s" + std::to_string(i), kArgText, 0};
  }
}

}  // namespace

const CommandEntry* FindCommandEntry(uint8_t code) {
  for (const CommandEntry& entry : kCommandList)
    if (entry.code == code) return &entry;
  return nullptr;
}

CommandDefs BuildCommandDefs() {
  CommandDefs defs;
  defs.commands.resize(kCommandCodes);
  for (const CommandEntry& entry : kCommandList) {
    CommandDef& command = defs.commands[entry.code];
    command.name = entry.name;
    for (const ArgEntry& arg : entry.args) {
      if (!arg.name) break;
      // The two kinds known only to the script writer become plain numbers here; the other four
      // pass unchanged.
      const uint8_t kind = arg.value_kind == kArgOutput || arg.value_kind == kArgVariable
                               ? kArgNumber
                               : arg.value_kind;
      command.args.push_back({arg.name, kind, arg.check_kind});
    }
  }
  // This has to follow the loop: were the list widened first, the loop's push_back would put the
  // label after the parameters.
  AddCallValues(&defs.commands[kCmdCodeGosub], kGosubFirstInt, kGosubFirstDouble, kGosubFirstText,
                kGosubArgCount);
  AddCallValues(&defs.commands[kCmdCodeReturn], kReturnFirstInt, kReturnFirstDouble,
                kReturnFirstText, kReturnArgCount);
  for (int i = 0; i < kErrnoTexts; ++i) defs.errno_texts[i] = kFileErrorTexts[i];
  // Named keys: the mouse keys first, then every keyboard key the engine polls; the rest read the
  // any-key code 0.
  static_assert(kKeyMouseMoved + 1 + kPolledKeyCount <= kNamedKeys);
  size_t named = 0;
  for (uint8_t code = 0; code <= kKeyMouseMoved; ++code) defs.key_table[named++] = code;
  for (uint8_t code : kPolledKeys) defs.key_table[named++] = code;
  return defs;
}

const SystemVariableEntry* FindSystemVariable(uint32_t number) {
  // Both ends of a row count, so 9 matches the row 2..9, while a number between rows, such as 16,
  // gives null.
  for (const SystemVariableEntry& entry : kSystemVariables)
    if (number >= entry.first && number <= entry.last) return &entry;
  return nullptr;
}

}  // namespace qv
