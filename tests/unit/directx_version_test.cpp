// The DirectX version rules against made-up file versions of the system libraries: each threshold
// and the version just below it, the NT line's own thresholds, and the order in which later rules
// override earlier ones.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "system/directx_version.h"

namespace qv {
namespace {

using Files = std::map<std::string, uint64_t>;

DirectXVersion Judge(const Files& files, bool* found = nullptr) {
  DirectXVersion version;
  const bool any = JudgeDirectXVersion(
      [&](const char* name, uint64_t* out) {
        const auto it = files.find(name);
        if (it == files.end()) return -1;
        *out = it->second;
        return 0;
      },
      &version);
  if (found) *found = any;
  return version;
}

constexpr uint64_t V(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return MakeVersion64(a, b, c, d);
}

TEST(DirectXVersion, EachThresholdAndOneBelow) {
  struct Case {
    const char* file;
    uint64_t version;
    uint32_t major;  // at the version
    uint32_t minor;
    char letter;
    uint32_t below;  // one below it
  };
  const Case cases[] = {
      {"ddraw.dll", V(4, 2, 0, 95), 1, 0, ' ', 0},
      {"ddraw.dll", V(4, 3, 0, 1096), 2, 0, ' ', 1},
      {"ddraw.dll", V(4, 4, 0, 68), 3, 0, ' ', 2},
      {"ddraw.dll", V(4, 5, 0, 155), 5, 0, ' ', 3},
      {"ddraw.dll", V(4, 6, 0, 318), 6, 0, ' ', 5},
      {"ddraw.dll", V(4, 6, 0, 436), 6, 1, ' ', 6},
      {"ddraw.dll", V(4, 7, 0, 700), 7, 0, ' ', 6},
      {"ddraw.dll", V(4, 8, 0, 400), 8, 0, ' ', 7},
      // The NT line's libraries carry 5 as their first part and thresholds of their own.
      {"ddraw.dll", V(5, 1, 2258, 400), 8, 0, ' ', 7},
      {"d3drg8x.dll", V(4, 4, 0, 70), 3, 0, 'a', 0},
      {"dplayx.dll", V(4, 6, 3, 518), 6, 1, 'a', 0},
      {"dinput.dll", V(4, 7, 0, 716), 7, 0, 'a', 0},
      {"d3d8.dll", V(4, 8, 1, 881), 8, 1, ' ', 0},
      {"d3d8.dll", V(5, 1, 2600, 881), 8, 1, ' ', 0},
      {"mpg2splt.ax", V(6, 3, 1, 885), 8, 1, 'b', 0},
      {"dpnet.dll", V(4, 9, 0, 134), 8, 2, ' ', 0},
      {"dpnet.dll", V(5, 2, 3677, 134), 8, 2, ' ', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.version >> 48) + "." +
                 std::to_string(c.version >> 32 & 0xffff) + "." +
                 std::to_string(c.version >> 16 & 0xffff) + "." +
                 std::to_string(c.version & 0xffff));
    bool found = false;
    const DirectXVersion at = Judge({{c.file, c.version}}, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(at.major, c.major);
    EXPECT_EQ(at.minor, c.minor);
    EXPECT_EQ(at.letter, c.letter);
    EXPECT_EQ(Judge({{c.file, c.version - 1}}).major, c.below);
  }
}

TEST(DirectXVersion, FirstPartsOutsideTheTwoLinesAndPresence) {
  bool found = true;
  const DirectXVersion none = Judge({}, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(none.major, 0u);
  EXPECT_EQ(none.letter, ' ');
  // A 5.x ddraw passes every plain 4.x rule but the 8.0 rule only at its NT threshold; a first
  // part of 6 passes none of the two-line rules.
  EXPECT_EQ(Judge({{"ddraw.dll", V(5, 0, 0, 0)}}).major, 7u);
  EXPECT_EQ(Judge({{"ddraw.dll", V(6, 0, 0, 0)}}).major, 7u);
  EXPECT_EQ(Judge({{"d3d8.dll", V(6, 0, 0, 0)}}).major, 0u);
  EXPECT_EQ(Judge({{"d3d8.dll", V(4, 9, 0, 0)}}).major, 8u);
  EXPECT_EQ(Judge({{"d3d8.dll", V(5, 0, 9999, 0)}}).major, 0u);
  // Any readable d3d9.dll is DirectX 9, whatever the others say.
  EXPECT_EQ(Judge({{"d3d9.dll", 0}}).major, 9u);
  EXPECT_EQ(Judge({{"ddraw.dll", V(4, 2, 0, 95)}, {"d3d9.dll", V(1, 0, 0, 0)}}).major, 9u);
}

TEST(DirectXVersion, LaterRulesOverride) {
  // The versions measured under Wine, which has no d3drg8x.dll and no mpg2splt.ax: d3d9 decides.
  const Files wine = {{"d3d8.dll", V(5, 3, 1, 904)},
                      {"dinput.dll", V(5, 1, 2600, 881)},
                      {"dpnet.dll", V(5, 3, 0, 900)},
                      {"d3d9.dll", V(5, 3, 1, 904)}};
  EXPECT_EQ(Judge(wine).major, 9u);
  Files without_d3d9 = wine;
  without_d3d9.erase("d3d9.dll");
  const DirectXVersion v82 = Judge(without_d3d9);
  EXPECT_EQ(v82.major, 8u);
  EXPECT_EQ(v82.minor, 2u);
  // A new dplayx.dll beside an old ddraw.dll: the later, higher ddraw rules still win, and the
  // dplayx rule wins over the ddraw rules read before it.
  EXPECT_EQ(Judge({{"ddraw.dll", V(4, 7, 0, 700)}, {"dplayx.dll", V(4, 6, 3, 518)}}).major, 7u);
  const DirectXVersion v61a =
      Judge({{"ddraw.dll", V(4, 5, 0, 155)}, {"dplayx.dll", V(4, 6, 3, 518)}});
  EXPECT_EQ(v61a.major, 6u);
  EXPECT_EQ(v61a.letter, 'a');
  // The rule order, not the size of the answer, decides: a 3.0a d3drg8x.dll is read after the
  // ddraw rules of 1 to 3 only.
  EXPECT_EQ(Judge({{"ddraw.dll", V(4, 5, 0, 155)}, {"d3drg8x.dll", V(4, 4, 0, 70)}}).major, 5u);
}

}  // namespace
}  // namespace qv
