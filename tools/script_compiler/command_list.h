// The commands the script writer knows, and the system variables scripts may read.
//
// The engine takes every command and argument name from the command-definition file, so this
// table is the one place where a command gets its name: one line per command, with its code, its
// name and its arguments (name, how the engine evaluates it, which range check it gets). Adding a
// command the engine has learnt is adding a line. An argument's id is its position in the line.
//
// The call and return commands carry 16 integer, 16 double and 16 text parameters each; those are
// added by BuildCommandDefs rather than written out 48 times.
#pragma once

#include <array>
#include <cstdint>

#include "script/script_data.h"

namespace qv {

// Value kinds of the command definitions.
inline constexpr uint8_t kArgNumber = 0;
inline constexpr uint8_t kArgText = 1;
inline constexpr uint8_t kArgRaw = 2;  // kept unevaluated; the command evaluates it itself
inline constexpr uint8_t kArgTarget =
    3;  // an instruction index of a block or loop: never evaluated

struct ArgEntry {
  const char* name;
  uint8_t value_kind;
  uint8_t check_kind;
};

inline constexpr int kMaxEntryArgs = 45;

// How a script writes the command: as an ordinary command line, or only through a statement of
// its own (block structure, assignment, declarations) that the writer turns into the records.
enum CommandForm : uint8_t { kPlainCommand, kStatementOnly };

struct CommandEntry {
  uint8_t code;
  const char* name;
  CommandForm form;
  std::array<ArgEntry, kMaxEntryArgs> args;  // ends at the first entry without a name
};

// Codes the writer emits for its statements.
inline constexpr uint8_t kCodeElse = 11;
inline constexpr uint8_t kCodeFloatDeclare = 26;
inline constexpr uint8_t kCodeJump = 43;
inline constexpr uint8_t kCodeGosub = 44;
inline constexpr uint8_t kCodeIf = 45;
inline constexpr uint8_t kCodeBranchEnd = 46;
inline constexpr uint8_t kCodeIfBreak = 47;
inline constexpr uint8_t kCodeIfContinue = 48;
inline constexpr uint8_t kCodeIfEnd = 49;
inline constexpr uint8_t kCodeIntDeclare = 51;
inline constexpr uint8_t kCodeLet = 54;
inline constexpr uint8_t kCodeLoop = 56;
inline constexpr uint8_t kCodeLoopBreak = 57;
inline constexpr uint8_t kCodeLoopContinue = 58;
inline constexpr uint8_t kCodeLoopEnd = 59;
inline constexpr uint8_t kCodeReturn = 77;
inline constexpr uint8_t kCodeStringDeclare = 90;

// Parameters of a call and values of a return: per kind at most 16. The call's ids are 1..16
// integers, 17..32 doubles, 33..48 texts (id 0 is the label); the return's are 0..15, 16..31,
// 32..47.
inline constexpr int kMaxParamsPerKind = 16;
inline constexpr uint8_t kGosubFirstIntId = 1;
inline constexpr uint8_t kReturnFirstIntId = 0;

// clang-format off
inline constexpr CommandEntry kCommandList[] = {
    // Commands that only have their arguments bound and checked.
    {0, "args0", kPlainCommand, {{{"value", kArgNumber, 0}, {"flag", kArgNumber, 3}, {"text", kArgText, 0}}}},
    {7, "args7", kPlainCommand, {{{"value", kArgNumber, 0}, {"flag", kArgNumber, 3}, {"text", kArgText, 0}}}},
    {16, "args16", kPlainCommand, {{{"value", kArgNumber, 0}, {"count", kArgNumber, 2}, {"text", kArgText, 0}}}},
    {67, "args67", kPlainCommand, {{{"value", kArgNumber, 0}, {"level", kArgNumber, 12}, {"text", kArgText, 0}}}},
    {68, "args68", kPlainCommand, {{{"value", kArgNumber, 0}, {"level", kArgNumber, 12}, {"text", kArgText, 0}}}},
    {69, "args69", kPlainCommand, {{{"value", kArgNumber, 0}, {"colour", kArgNumber, 24}, {"text", kArgText, 0}}}},
    {74, "args74", kPlainCommand, {{{"value", kArgNumber, 0}, {"mode", kArgNumber, 5}, {"text", kArgText, 0}}}},
    {86, "args86", kPlainCommand, {{{"value", kArgNumber, 0}, {"size", kArgNumber, 16}, {"text", kArgText, 0}}}},
    {99, "args99", kPlainCommand, {{{"value", kArgNumber, 0}, {"expr", kArgRaw, 0}, {"text", kArgText, 0}}}},
    // Pictures. Ids 9 to 11, 29, 36 and 42 do nothing; they keep the other ids in place.
    {1, "cg", kPlainCommand, {{
        {"name", kArgText, 0}, {"number", kArgNumber, 0}, {"visible", kArgNumber, 0}, {"opacity", kArgNumber, 0}, {"x", kArgNumber, 0},
        {"y", kArgNumber, 0}, {"order", kArgNumber, 0}, {"width", kArgNumber, 0}, {"height", kArgNumber, 0}, {"reserved9", kArgNumber, 0},
        {"reserved10", kArgNumber, 0}, {"reserved11", kArgNumber, 0}, {"texture", kArgNumber, 0}, {"read_back", kArgNumber, 0}, {"render", kArgNumber, 0},
        {"sub_x", kArgNumber, 0}, {"sub_y", kArgNumber, 0}, {"zoom_x", kArgNumber, 0}, {"zoom_y", kArgNumber, 0}, {"rotate_y", kArgNumber, 0},
        {"rotate_x", kArgNumber, 0}, {"rotate_z", kArgNumber, 0}, {"centre_x", kArgNumber, 0}, {"centre_y", kArgNumber, 0}, {"emote_x", kArgNumber, 0},
        {"emote_y", kArgNumber, 0}, {"spare", kArgNumber, 0}, {"saturation", kArgNumber, 0}, {"colour", kArgNumber, 0}, {"reserved29", kArgNumber, 0},
        {"second", kArgText, 0}, {"second_fade", kArgNumber, 0}, {"keep_buffer", kArgNumber, 0}, {"file", kArgText, 0}, {"share", kArgText, 0},
        {"alpha_from", kArgText, 0}, {"reserved36", kArgNumber, 0}, {"mask_opacity", kArgNumber, 0}, {"mask", kArgText, 0}, {"mask_number", kArgNumber, 0},
        {"softness", kArgNumber, 0}, {"blend", kArgNumber, 0}, {"reserved42", kArgNumber, 0}, {"user1", kArgNumber, 0}, {"user2", kArgNumber, 0}
    }}},
    // Commands that do nothing.
    {9, "nop", kPlainCommand, {}},
    {52, "nop52", kPlainCommand, {}},
    {75, "nop75", kPlainCommand, {}},
    {78, "nop78", kPlainCommand, {}},
    {80, "nop80", kPlainCommand, {}},
    {81, "nop81", kPlainCommand, {}},
    {82, "nop82", kPlainCommand, {}},
    // Blocks, loops, jumps and calls: written as statements; the writer fills the targets.
    {kCodeIf, "if", kStatementOnly, {{{"cond", kArgRaw, 0}, {"next", kArgTarget, 0}, {"end", kArgTarget, 0}}}},
    {kCodeElse, "else", kStatementOnly, {{{"cond", kArgRaw, 0}, {"next", kArgTarget, 0}}}},
    {kCodeBranchEnd, "branch_end", kStatementOnly, {}},
    {kCodeIfBreak, "leave", kStatementOnly, {{{"count", kArgNumber, 0}}}},
    {kCodeIfContinue, "retry", kStatementOnly, {{{"count", kArgNumber, 0}}}},
    {kCodeIfEnd, "end_if", kStatementOnly, {}},
    {kCodeLoop, "loop", kStatementOnly, {{{"count", kArgNumber, 0}, {"end", kArgTarget, 0}}}},
    {kCodeLoopBreak, "break", kStatementOnly, {{{"count", kArgNumber, 0}}}},
    {kCodeLoopContinue, "continue", kStatementOnly, {{{"count", kArgNumber, 0}}}},
    {kCodeLoopEnd, "end_loop", kStatementOnly, {}},
    {kCodeJump, "jump", kStatementOnly, {{{"label", kArgText, 0}}}},
    {kCodeGosub, "gosub", kStatementOnly, {{{"label", kArgText, 0}}}},  // + parameters
    {kCodeReturn, "return", kStatementOnly, {}},                          // + values
    {102, "wait", kPlainCommand, {{{"frames", kArgNumber, 1}, {"ms", kArgNumber, 1}}}},
    // Variables.
    {kCodeLet, "let", kStatementOnly, {{{"target", kArgRaw, 0}, {"value", kArgRaw, 0}}}},
    {kCodeIntDeclare, "int", kStatementOnly, {{{"var", kArgRaw, 0}, {"value", kArgRaw, 0}}}},
    {kCodeFloatDeclare, "float", kStatementOnly, {{{"var", kArgRaw, 0}, {"value", kArgRaw, 0}}}},
    {kCodeStringDeclare, "string", kStatementOnly, {{{"var", kArgRaw, 0}, {"value", kArgRaw, 0}}}},
};
// clang-format on

consteval bool CommandListIsValid() {
  bool seen[kCommandCodes] = {};
  for (const CommandEntry& entry : kCommandList) {
    if (entry.code >= kCommandCodes || seen[entry.code]) return false;
    seen[entry.code] = true;
    for (const ArgEntry& arg : entry.args)
      if (arg.name && (arg.value_kind > kArgTarget || arg.check_kind > 28)) return false;
  }
  return true;
}
static_assert(CommandListIsValid(), "command codes are unique and in range, kinds are known");

// The command with this code, or null.
const CommandEntry* FindCommandEntry(uint8_t code);

// The definitions of all 119 codes (codes without a command get an empty name and no arguments),
// the runtime library's file-error texts and a zero key table.
CommandDefs BuildCommandDefs();

// System variables a script may name, with the type and shape the variable definitions declare
// for them (the engine reads their type from there). elements 0: a scalar; otherwise one
// dimension of that size. Numbers 50, 51, 52 and 70 take a reference code as their index.
struct SystemVariableEntry {
  uint16_t first;
  uint16_t last;
  uint8_t type;  // 1 integer, 2 double, 3 text
  uint32_t elements;
};

inline constexpr uint8_t kSysInt = 1;
inline constexpr uint8_t kSysFloat = 2;
inline constexpr uint8_t kSysText = 3;

// clang-format off
inline constexpr SystemVariableEntry kSystemVariables[] = {
    {0, 0, kSysInt, 16},          // date and time fields
    {1, 1, kSysInt, 5},           // clock and game timers
    {2, 9, kSysInt, 0},
    {10, 10, kSysFloat, 0},
    {11, 11, kSysInt, 0},
    {12, 12, kSysText, 9},        // command line
    {13, 13, kSysInt, 0},
    {14, 14, kSysText, 65536},    // dropped files
    {15, 15, kSysInt, 0},
    {48, 50, kSysInt, 0},
    {51, 51, kSysFloat, 0},
    {52, 52, kSysText, 0},
    {53, 53, kSysInt, 17},        // the call's parameters and return values 1..16
    {54, 54, kSysFloat, 17},
    {55, 55, kSysText, 17},
    {56, 60, kSysInt, 17},
    {61, 61, kSysFloat, 17},
    {62, 62, kSysText, 17},
    {63, 67, kSysInt, 17},
    {68, 68, kSysFloat, 17},
    {69, 69, kSysText, 17},
    {70, 70, kSysInt, 0},
    {103, 107, kSysText, 0},      // folders
    {108, 121, kSysInt, 0},
    {122, 123, kSysText, 0},
    {124, 124, kSysInt, 0},
    {125, 125, kSysText, 0},
    {126, 126, kSysInt, 0},
    {127, 127, kSysText, 256},
    {128, 131, kSysText, 0},
    {132, 143, kSysInt, 0},
    {144, 144, kSysInt, 1024},    // key state by key code
    {145, 275, kSysInt, 0},
    {276, 279, kSysInt, 16},      // joysticks
    {280, 280, kSysInt, 512},
    {281, 409, kSysInt, 0},
    {410, 413, kSysInt, 16},
    {414, 414, kSysInt, 512},
    {415, 542, kSysInt, 0},
    {543, 546, kSysInt, 16},
    {547, 547, kSysInt, 512},
};
// clang-format on

// The system variable with this number, or null.
const SystemVariableEntry* FindSystemVariable(uint32_t number);

}  // namespace qv
