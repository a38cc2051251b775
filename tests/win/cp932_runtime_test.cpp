// Our code-page-932 width and case tables against the C runtime's own routines, for every single-
// byte and every double-byte code: the runtime is the reference the tables were written to match.
#include <gtest/gtest.h>
#include <mbctype.h>
#include <mbstring.h>

#include <string>

#include "foundation/cp932_convert.h"

namespace qv {
namespace {

class Cp932Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = _getmbcp();
    ASSERT_EQ(_setmbcp(932), 0);
  }
  void TearDown() override { _setmbcp(saved_); }
  int saved_ = 0;
};

TEST_F(Cp932Runtime, WidthTablesMatchEveryCode) {
  int mismatches = 0;
  // Wine's table of these is shifted ('a' comes back as 'Ｙ'); the native test checks them
  // against the compiler's own conversion instead.
  auto shifted_in_wine = [](unsigned c) { return c >= 0x5F && c <= 0x7D; };
  for (unsigned c = 0; c <= 0xFF; ++c)
    if (!shifted_in_wine(c) && MbbToMbc(static_cast<uint16_t>(c)) != _mbbtombc(c) &&
        ++mismatches < 20)
      ADD_FAILURE() << std::hex << "wide " << c << ": ours " << MbbToMbc(c) << ", runtime "
                    << _mbbtombc(c);
  for (unsigned c = 0x8140; c <= 0xFCFC; ++c)
    if (_ismbblead(c >> 8) && MbcToMbb(static_cast<uint16_t>(c)) != _mbctombb(c) &&
        ++mismatches < 20)
      ADD_FAILURE() << std::hex << "narrow " << c << ": ours " << MbcToMbb(c) << ", runtime "
                    << _mbctombb(c);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(Cp932Runtime, CaseChangesMatchEveryCode) {
  int mismatches = 0;
  for (unsigned c = 1; c <= 0xFCFC; ++c) {
    std::string text;
    if (c > 0xFF) {
      if (!_ismbblead(c >> 8) || (c & 0xFF) < 0x40) continue;
      text = {static_cast<char>(c >> 8), static_cast<char>(c)};
    } else {
      if (_ismbblead(c)) continue;
      text = {static_cast<char>(c)};
    }
    std::string upper = text, lower = text, runtime_upper = text, runtime_lower = text;
    MbsUpper(&upper);
    MbsLower(&lower);
    _mbsupr(reinterpret_cast<unsigned char*>(runtime_upper.data()));
    _mbslwr(reinterpret_cast<unsigned char*>(runtime_lower.data()));
    if ((upper != runtime_upper || lower != runtime_lower) && ++mismatches < 20)
      ADD_FAILURE() << std::hex << "case of " << c;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace qv
