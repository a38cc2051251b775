// The code-page-932 width and case tables against the compiler's own conversion of the full-width
// characters (the sources are compiled to code page 932), so a slip in a table shows as the
// character it should have been.
#include <gtest/gtest.h>

#include <string>

#include "foundation/cp932_convert.h"

namespace qv {
namespace {

uint16_t CharAt(const std::string& text, size_t i) {
  return static_cast<uint16_t>(static_cast<uint8_t>(text[2 * i]) << 8 |
                               static_cast<uint8_t>(text[2 * i + 1]));
}

TEST(Cp932Convert, WideFormsOfEverySingleByteCharacter) {
  const std::string ascii =
      "　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮ"
      "Ｏ"
      "ＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿｀ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝"
      "￣";
  const std::string kana =
      "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
      "マ"
      "ミムメモヤユヨラリルレロワン゛゜";
  ASSERT_EQ(ascii.size(), 2u * 95);
  ASSERT_EQ(kana.size(), 2u * 63);
  for (uint16_t c = 0x20; c <= 0x7E; ++c) {
    EXPECT_EQ(MbbToMbc(c), CharAt(ascii, c - 0x20)) << c;
    // The runtime narrows the opening quote (0x8165), not the full-width grave accent, to '`'.
    if (c != '`') EXPECT_EQ(MbcToMbb(CharAt(ascii, c - 0x20)), c) << c;
  }
  EXPECT_EQ(MbcToMbb(0x8165), '`');
  for (uint16_t c = 0xA1; c <= 0xDF; ++c) {
    EXPECT_EQ(MbbToMbc(c), CharAt(kana, c - 0xA1)) << c;
    EXPECT_EQ(MbcToMbb(CharAt(kana, c - 0xA1)), c) << c;
  }
  for (uint16_t c : {0x00, 0x1F, 0x7F, 0x80, 0xA0, 0xE0, 0xFF}) EXPECT_EQ(MbbToMbc(c), c);
  // Hiragana and voiced kana narrow to the plain half-width kana; kanji stay.
  EXPECT_EQ(MbcToMbb(0x82A0 /* あ */), 0xB1);
  EXPECT_EQ(MbcToMbb(0x834B /* ガ */), 0xB6);
  EXPECT_EQ(MbcToMbb(0x889F /* 亜 */), 0x889F);
}

TEST(Cp932Convert, CaseReachesFullWidthLettersButNoTrailByte) {
  // "ａ" and "Ａ", then ダ (0x83 0x61), whose trail byte is an 'a'.
  std::string text = "ａzＡ\x83\x61q";
  MbsUpper(&text);
  EXPECT_EQ(text, "ＡZＡ\x83\x61Q");
  MbsLower(&text);
  EXPECT_EQ(text, "ａzａ\x83\x61q");
  std::string greek = "αΩ";
  MbsUpper(&greek);
  EXPECT_EQ(greek, "ΑΩ");
  std::string cut = "a\x83";  // a lead byte at the end stands alone
  MbsUpper(&cut);
  EXPECT_EQ(cut, "A\x83");
}

}  // namespace
}  // namespace qv
