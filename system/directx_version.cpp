// The DirectX version rules (see directx_version.h).
#include "system/directx_version.h"

#include <array>

namespace qv {

namespace {

// The libraries in the order they are read.
enum Library : uint8_t { kDdraw, kD3drg8x, kDplayx, kDinput, kD3d8, kMpg2splt, kDpnet, kD3d9 };
constexpr std::array<const char*, 8> kLibraryNames = {"ddraw.dll",  "d3drg8x.dll", "dplayx.dll",
                                                      "dinput.dll", "d3d8.dll",    "mpg2splt.ax",
                                                      "dpnet.dll",  "d3d9.dll"};

// A rule holds when its library's version reaches `at_least`. Libraries that were rebuilt for the
// NT line carry 5 as their first part there, and are compared against `at_least_nt` instead; such
// a rule never holds for other first parts. `present`: any readable version holds.
struct Rule {
  Library library;
  uint64_t at_least;
  uint64_t at_least_nt;
  DirectXVersion gives;
  bool present = false;
};

// clang-format off
constexpr Rule kRules[] = {
    {kDdraw,    MakeVersion64(4, 2, 0, 95),   0, {1, 0, ' '}},
    {kDdraw,    MakeVersion64(4, 3, 0, 1096), 0, {2, 0, ' '}},
    {kDdraw,    MakeVersion64(4, 4, 0, 68),   0, {3, 0, ' '}},
    {kD3drg8x,  MakeVersion64(4, 4, 0, 70),   0, {3, 0, 'a'}},
    {kDdraw,    MakeVersion64(4, 5, 0, 155),  0, {5, 0, ' '}},
    {kDdraw,    MakeVersion64(4, 6, 0, 318),  0, {6, 0, ' '}},
    {kDdraw,    MakeVersion64(4, 6, 0, 436),  0, {6, 1, ' '}},
    {kDplayx,   MakeVersion64(4, 6, 3, 518),  0, {6, 1, 'a'}},
    {kDdraw,    MakeVersion64(4, 7, 0, 700),  0, {7, 0, ' '}},
    {kDinput,   MakeVersion64(4, 7, 0, 716),  0, {7, 0, 'a'}},
    {kDdraw,    MakeVersion64(4, 8, 0, 400),  MakeVersion64(5, 1, 2258, 400), {8, 0, ' '}},
    {kD3d8,     MakeVersion64(4, 8, 1, 881),  MakeVersion64(5, 1, 2600, 881), {8, 1, ' '}},
    {kMpg2splt, MakeVersion64(6, 3, 1, 885),  0, {8, 1, 'b'}},
    {kDpnet,    MakeVersion64(4, 9, 0, 134),  MakeVersion64(5, 2, 3677, 134), {8, 2, ' '}},
    {kD3d9,     0,                            0, {9, 0, ' '}, true},
};
// clang-format on

bool RuleHolds(const Rule& rule, uint64_t version) {
  if (rule.present) return true;
  if (rule.at_least_nt == 0) return CompareVersion64(version, rule.at_least) >= 0;
  switch (version >> 48) {
    case 4:
      return CompareVersion64(version, rule.at_least) >= 0;
    case 5:
      return CompareVersion64(version, rule.at_least_nt) >= 0;
  }
  return false;
}

}  // namespace

bool JudgeDirectXVersion(const LibraryVersionReader& read, DirectXVersion* version) {
  std::array<uint64_t, kLibraryNames.size()> versions{};
  std::array<bool, kLibraryNames.size()> readable{};
  for (size_t i = 0; i < kLibraryNames.size(); ++i)
    readable[i] = read(kLibraryNames[i], &versions[i]) >= 0;
  *version = {};
  bool found = false;
  for (const Rule& rule : kRules) {
    if (!readable[rule.library] || !RuleHolds(rule, versions[rule.library])) continue;
    *version = rule.gives;
    found = true;
  }
  return found;
}

void FindDirectXMajorVersion(uint32_t* major) {
  uint32_t minor = 0;
  char letter = ' ';
  GetDirectXVersion(major, &minor, &letter);
}

}  // namespace qv
