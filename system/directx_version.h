// The installed DirectX version, judged from the file versions of the system's DirectX libraries.
//
// Each library that a DirectX release brought, or brought in a newer version, moves the answer up:
// "ddraw.dll", "d3drg8x.dll", "dplayx.dll", "dinput.dll", "d3d8.dll", "mpg2splt.ax", "dpnet.dll"
// and "d3d9.dll" are read once each, in that order, and the rules below are applied in their order,
// a later rule that holds overriding the answer of an earlier one. Only the major number reaches
// the scripts (system variable 3); a machine without any of the libraries answers 0.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

struct DirectXVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  char letter = ' ';
};

// A file version as one number: four 16-bit parts, the most significant first.
constexpr uint64_t MakeVersion64(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return (uint64_t{a & 0xffff} << 48) | (uint64_t{b & 0xffff} << 32) |
         (uint64_t{c & 0xffff} << 16) | uint64_t{d & 0xffff};
}
// -1, 0 or 1 as x is below, equal to or above y.
constexpr int CompareVersion64(uint64_t x, uint64_t y) { return x < y ? -1 : x > y ? 1 : 0; }

// Reads the file version of a library of the system folder by its file name: 0 and the version,
// or negative when the file or its version resource cannot be read.
using LibraryVersionReader = std::function<int(const char* file_name, uint64_t* version)>;

// Applies the rules to the versions the reader gives. True when any rule held.
bool JudgeDirectXVersion(const LibraryVersionReader& read, DirectXVersion* version);

// The platform's answer: the outputs are cleared first (the letter to a blank); then 1 when a rule
// held, 0 when none did, negative when the system folder cannot be found. The Windows layer reads
// the system folder's libraries; the headless twin has no system folder.
int GetDirectXVersion(uint32_t* major, uint32_t* minor, char* letter);
// The major number alone (0 when no rule held), as start-up's check keeps it.
void FindDirectXMajorVersion(uint32_t* major);

}  // namespace qv
