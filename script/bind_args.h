// Argument binding: before a handler does anything, the instruction's argument records are
// evaluated by the kind the command definitions give each argument and range-checked, so a
// handler only ever sees arguments that passed their checks. Handlers read arguments by id; an
// id the instruction does not give reads as absent.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "script/command_codes.h"

namespace qv {

// Positions 1..99 and ids 0..99; compiled scripts with more are refused when they load.
inline constexpr int kMaxArgs = 99;
inline constexpr int kMaxArgIds = 100;

struct BoundArg {
  uint32_t id = 0;
  uint32_t evaluator_type = 0;
  uint32_t assign_op = 0;
  uint32_t length = 0;
  uint32_t offset = 0;
  int64_t value = 0;
  uint32_t variable = 0;
  int64_t element = 0;
  uint8_t whole_variable = 0;
  const uint8_t* raw = nullptr;
  std::string text;  // kept between bindings so its room is reused
};

struct BoundArgsState {
  std::array<BoundArg, kMaxArgs + 1> at;             // by position, 1..count
  std::array<uint8_t, kMaxArgIds> position_of_id{};  // 0: not given
  uint32_t count = 0;
};

extern BoundArgsState BoundArgs;
void ResetBoundArgs();

// Binds the current instruction's arguments for the command with this code. 0, or -1 after the
// first failure (already reported).
int BindCommandArgs(uint8_t code);
// The call command's twin: string arguments always use integer arithmetic.
int BindCallArgs(uint8_t code);

// The integer and text values of a call or a return, bound without the argument records: value k
// (0-based) of each kind, whether it was given, and a call's label as the loader resolved it.
struct CallValues {
  int64_t ints[kCallValuesPerKind];
  uint16_t int_given = 0;   // bit k: integer k was given
  uint16_t text_given = 0;  // bit k: text k was given
  // Text k's bytes (no NUL after them needed) and length. The last argument's text may be left
  // where its evaluation put it: valid until the next evaluation or binding.
  const char* texts[kCallValuesPerKind];
  size_t text_lengths[kCallValuesPerKind];
  int label = -1;  // -1: no label argument
};

// When every argument of the current instruction is an integer or a text value (ids first_int and
// first_text onwards, 16 of each, without a range check) or, for a call, its label resolved at
// load, evaluates them in order as the binder would, into *values, and returns 1; the binding it
// leaves is empty. 0 when some argument is of another kind, before anything is evaluated: the
// binder must run. -1 when an evaluation failed (reported).
int BindCallValues(uint8_t code, uint8_t first_int, uint8_t first_text, CallValues* values);

// The bound argument with this id, or null when the instruction does not give it.
inline const BoundArg* ArgById(uint32_t id) {
  if (id >= kMaxArgIds || BoundArgs.position_of_id[id] == 0) return nullptr;
  return &BoundArgs.at[BoundArgs.position_of_id[id]];
}

}  // namespace qv
