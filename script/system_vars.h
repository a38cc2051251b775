// System variables: numbers 0..999 are computed by the engine at the moment they are read, from
// its own state, the operating system and the running task. Their records in the variable table
// carry the type and dimensions the variable definitions declare; the evaluator calls the getter
// of the record's type with the element index.
//
// Three tables of getters, one per kind, indexed by number. Every slot starts with the default of
// its kind (0, 0.0, the empty text), so a number without a getter of the asked kind reads as
// such; the subsystems that own each value install their getters at start-up. Numbers of 1000 and
// above read as the default too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr uint32_t kSystemVariableCount = 1000;
// Texts of the string getters, with their NUL; longer texts are cut at a character boundary.
inline constexpr size_t kSysVarStringBytes = 4096;

using SysVarIntGetter = int64_t (*)(int64_t index);
using SysVarFloatGetter = double (*)(int64_t index);
// Writes a NUL-terminated text of at most capacity - 1 bytes (capacity >= 1).
using SysVarStringGetter = void (*)(int64_t index, char* buffer, size_t capacity);

struct SysVarGetterTables {
  std::array<SysVarIntGetter, kSystemVariableCount> ints;
  std::array<SysVarFloatGetter, kSystemVariableCount> floats;
  std::array<SysVarStringGetter, kSystemVariableCount> strings;
};

extern SysVarGetterTables SysVarGetters;

// Fills every slot with the default of its kind, then installs the getters of this module: the
// constants (10 pi, 49, 108 the data version, 127 a one-byte text) and the dereferencing
// variables 50, 51, 52 and 70, which read the element that a reference code names.
void RegisterSysVarGetters();

int64_t SysVarGetInt(uint32_t number, int64_t index);
double SysVarGetFloat(uint32_t number, int64_t index);
// Writes the text into buffer (capacity bytes, at least 1). Returns 0.
int SysVarGetString(uint32_t number, int64_t index, char* buffer, size_t capacity);

// System variables the evaluator treats specially: a subscript's first index is a reference code.
inline constexpr uint32_t kSysVarDerefInt = 50;
inline constexpr uint32_t kSysVarDerefFloat = 51;
inline constexpr uint32_t kSysVarDerefString = 52;
inline constexpr uint32_t kSysVarDerefType = 70;

inline bool IsDereferenceVariable(uint32_t number) {
  return number == kSysVarDerefInt || number == kSysVarDerefFloat || number == kSysVarDerefString ||
         number == kSysVarDerefType;
}

}  // namespace qv
