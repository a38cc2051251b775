// System variables: numbers 0..999 are computed by the engine at the moment they are read, from
// its own state, the operating system and the running task. Their records in the variable table
// carry the type and dimensions the variable definitions declare; the evaluator calls the getter
// of the record's type with the element index.
//
// Three tables of getters, one per kind, indexed by number. Every slot starts with the default of
// its kind (0, 0.0, the empty text), so a number without a getter of the asked kind reads as such:
// an integer variable read as a text is empty, and numbers of 1000 and above read the default too.
//
// Callers check the index against the record's element count, except the evaluator's push, which
// passes whatever the expression computed; so every getter takes any 64-bit index and reads the
// default for one it cannot use, never memory beside a table.
//
// Owners register the getters of the values they keep, once at start-up (the engine-table step).
// RegisterSysVarGetters comes first: it puts the defaults in every slot and installs the getters
// of the values the script machine and the foundation keep; the control flow module adds its
// subroutine frames, and the subsystems above the script machine add theirs after that with
// RegisterSysVarGetter. The message text's current block and its display steps (122, 123) are
// such values: until the message text registers them they read the empty text.
//
// The values the foundation keeps (the window procedure's event values, the dropped files, the
// window records' cursors, the key counters of the input layer, the DirectX version found at
// start-up and whether Direct3D draws the layers) are read by RegisterSysVarGetters' own getters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/platform.h"

namespace qv {

inline constexpr uint32_t kSystemVariableCount = 1000;
// Texts of the string getters, with their NUL; longer texts are cut at a character boundary.
inline constexpr size_t kSysVarStringBytes = 4096;
// Integer numbers above this read 0.
inline constexpr uint32_t kLastIntSystemVariable = 547;

// Getters take their number too, so that one function serves a range of numbers.
using SysVarIntGetter = int64_t (*)(uint32_t number, int64_t index);
using SysVarFloatGetter = double (*)(uint32_t number, int64_t index);
// Writes a NUL-terminated text of at most capacity - 1 bytes (capacity >= 1).
using SysVarStringGetter = void (*)(uint32_t number, int64_t index, char* buffer, size_t capacity);

// Fills every slot with the default of its kind, then installs the getters of this module: all
// but the subroutine frames' parameters and return values (53..66), which the control flow
// module installs after it. Registrations made before are gone.
void RegisterSysVarGetters();

// Installs the getter of one number, or of every number from first to last, in the table of the
// getter's kind, replacing what was there; a null getter puts the default back. Numbers of 1000
// and above have no slot and are left alone.
void RegisterSysVarGetter(uint32_t number, SysVarIntGetter getter);
void RegisterSysVarGetter(uint32_t number, SysVarFloatGetter getter);
void RegisterSysVarGetter(uint32_t number, SysVarStringGetter getter);
void RegisterSysVarGetterRange(uint32_t first, uint32_t last, SysVarIntGetter getter);
void RegisterSysVarGetterRange(uint32_t first, uint32_t last, SysVarFloatGetter getter);
void RegisterSysVarGetterRange(uint32_t first, uint32_t last, SysVarStringGetter getter);

// Text system variables that assignments may overwrite: their owner registers a setter, which
// takes the assigned text (at most 4095 bytes). 0, or -1 after reporting. Without a setter the
// number cannot be written.
using SysVarStringSetter = int (*)(const char* text, size_t length);
void RegisterSysVarSetter(uint32_t number, SysVarStringSetter setter);
SysVarStringSetter SysVarSetterOf(uint32_t number);

int64_t SysVarGetInt(uint32_t number, int64_t index);
// The integer getters by number. A reader that stands in for a getter it knows checks here that the
// getter is still the one installed.
extern std::array<SysVarIntGetter, kSystemVariableCount> gSysVarIntGetters;
inline SysVarIntGetter SysVarIntGetterOf(uint32_t number) {
  return number < kSystemVariableCount ? gSysVarIntGetters[number] : nullptr;
}
double SysVarGetFloat(uint32_t number, int64_t index);
// The text getters by number, for a reader that stands in for a getter it knows.
extern std::array<SysVarStringGetter, kSystemVariableCount> gSysVarStringGetters;
inline SysVarStringGetter SysVarStringGetterOf(uint32_t number) {
  return number < kSystemVariableCount ? gSysVarStringGetters[number] : nullptr;
}
// Writes the text into buffer (capacity bytes, at least 1). Returns 0.
int SysVarGetString(uint32_t number, int64_t index, char* buffer, size_t capacity);

// The message text's current block: its text and its op codes read as a text.
inline constexpr uint32_t kSysVarMessageBlockText = 122;
inline constexpr uint32_t kSysVarMessageBlockOps = 123;

// System variables the evaluator treats specially: a subscript's first index is a reference code.
inline constexpr uint32_t kSysVarDerefInt = 50;
inline constexpr uint32_t kSysVarDerefFloat = 51;
inline constexpr uint32_t kSysVarDerefString = 52;
inline constexpr uint32_t kSysVarDerefType = 70;

inline bool IsDereferenceVariable(uint32_t number) {
  return number == kSysVarDerefInt || number == kSysVarDerefFloat || number == kSysVarDerefString ||
         number == kSysVarDerefType;
}

// The game timers 0..3 count milliseconds of the system clock from their bases in the scheduler's
// record; a stopped timer stands at the time it was stopped. The local time taken at start-up is
// readable beside the current one.
inline constexpr int kSysVarGameTimers = 4;
struct SysVarClocks {
  LocalTime start_time;
  uint32_t timer_stop_time[kSysVarGameTimers] = {};
};
extern SysVarClocks gSysVarClocks;
void ResetSysVarClocks();

// Start-up: takes the start-up time and starts the four game timers from now.
void StartSystemClocks();
// Game timer t (0..3) in milliseconds; 0 for any other t.
int64_t ReadGameTimer(int64_t t);

// Joysticks' key codes: joystick j's four directions are 384 + 36 j + 0..3, its 32 buttons
// 388 + 36 j + 0..31.
inline constexpr int64_t kJoystickFirstKeyCode = 384;
inline constexpr int64_t kJoystickKeyCodes = 36;
inline constexpr int64_t kJoystickButtons = 32;
// The key a write of system variable n (element e) reaches: 144 and 147..280 its counter, 281..414
// its press count. False for any other number; a code outside 0..1023 reaches nothing.
bool SysVarKeyTarget(uint32_t n, int64_t e, int64_t* code, bool* press_count);

// Bytes of the command definitions' key table that name keys.
inline constexpr int kNamedKeys = 129;

}  // namespace qv
