// Checks that Windows programs see code page 932 and can draw Shift-JIS text with a Japanese font:
// the engine's scripts, file names and window titles are Shift-JIS, and its default face is "ＭＳ ゴシック".
// Exits 0 when all checks pass, 1 otherwise; prints what it found.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// "日本語テキスト表示" in code page 932. 表 (0x95 0x5C) has a backslash as its second byte, the classic
// place where byte-wise handling of Shift-JIS goes wrong.
constexpr char kText[] = "\x93\xfa\x96\x7b\x8c\xea\x83\x65\x83\x4c\x83\x58\x83\x67\x95\x5c\x8e\xa6";
constexpr wchar_t kTextWide[] = L"\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8\u8868\u793a";
constexpr int kChars = 9;

// "ＭＳ ゴシック" in code page 932.
constexpr char kFace[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

int failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
  if (!ok) ++failures;
}

std::string to_utf8(const wchar_t* text, int length) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

// A code page 932 string as UTF-8 for the log, whatever the console code page is.
std::string cp932_to_utf8(const char* text) {
  wchar_t wide[256] = {};
  const int n = MultiByteToWideChar(932, 0, text, -1, wide, 256);
  return n > 1 ? to_utf8(wide, n - 1) : std::string("?");
}

void check_code_page() {
  std::printf("GetACP=%u GetOEMCP=%u user LCID=0x%04lx\n", GetACP(), GetOEMCP(),
              static_cast<unsigned long>(GetUserDefaultLCID()));
  check(GetACP() == 932, "ANSI code page is 932 (needs LC_ALL=ja_JP.UTF-8 and that locale generated)");

  wchar_t wide[64] = {};
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, kText, -1, wide, 64);
  std::printf("MultiByteToWideChar(CP_ACP) -> %d units: %s\n", n, n > 1 ? to_utf8(wide, n - 1).c_str() : "");
  check(n == kChars + 1 && std::wstring(wide) == kTextWide,
        "CP_ACP decodes the Shift-JIS sample to the expected UTF-16");
}

// Draws the sample with TextOutA into a 32-bit DIB and checks the font and the ink.
void check_font_drawing() {
  constexpr int kWidth = 512, kHeight = 64, kEm = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
  bmi.bmiHeader.biWidth = kWidth;
  bmi.bmiHeader.biHeight = -kHeight;  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  check(dc && dib && bits, "memory DC and 32-bit DIB section created");
  if (!dc || !dib || !bits) return;
  HGDIOBJ old_bitmap = SelectObject(dc, dib);
  auto* pixels = static_cast<DWORD*>(bits);
  for (int i = 0; i < kWidth * kHeight; ++i) pixels[i] = 0x00FFFFFF;

  HFONT font = CreateFontA(-kEm, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, kFace);
  check(font != nullptr, "CreateFontA with the Shift-JIS face name");
  HGDIOBJ old_font = SelectObject(dc, font);

  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc, LF_FACESIZE, face);
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  std::printf("GetTextFaceA -> \"%s\", charset %d, height %ld\n", cp932_to_utf8(face).c_str(),
              GetTextCharset(dc), static_cast<long>(tm.tmHeight));
  check(GetTextCharset(dc) == SHIFTJIS_CHARSET, "selected font has SHIFTJIS_CHARSET");
  // The face is the requested name (a replacement maps it) or an installed Japanese family.
  const std::string f = face;
  const bool japanese_face = f == kFace || f.find("IPA") != std::string::npos ||
                             f.find("Gothic") != std::string::npos ||
                             f.find("\x83\x53\x83\x56\x83\x62\x83\x4e") != std::string::npos;  // ゴシック
  check(japanese_face, "text face is a Japanese Gothic face");

  // Every character must have a real glyph, not the default box.
  WORD glyphs[kChars] = {};
  const DWORD mapped = GetGlyphIndicesW(dc, kTextWide, kChars, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
  int missing = 0;
  for (WORD g : glyphs) missing += g == 0xFFFF;
  std::printf("glyph indices: %lu mapped, %d missing\n", static_cast<unsigned long>(mapped), missing);
  check(mapped == kChars && missing == 0, "font has glyphs for all sample characters");

  // Nine full-width characters: about nine ems wide. Read as single bytes they would be 18 narrow ones.
  SIZE extent = {};
  GetTextExtentPoint32A(dc, kText, sizeof(kText) - 1, &extent);
  std::printf("text extent %ldx%ld\n", static_cast<long>(extent.cx), static_cast<long>(extent.cy));
  check(extent.cx >= kChars * kEm * 9 / 10 && extent.cx <= kChars * kEm * 11 / 10,
        "TextOutA string measures nine full-width characters");

  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  const BOOL drawn = TextOutA(dc, 4, 4, kText, sizeof(kText) - 1);
  GdiFlush();
  check(drawn != FALSE, "TextOutA returned success");

  // Ink in each character cell: a font without the glyphs, or text split at the wrong bytes, leaves
  // cells empty or puts ink where none belongs.
  int empty_cells = 0, total_ink = 0;
  for (int c = 0; c < kChars; ++c) {
    int ink = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 4 + c * kEm; x < 4 + (c + 1) * kEm && x < kWidth; ++x)
        ink += (pixels[y * kWidth + x] & 0xFF) < 0x80;
    total_ink += ink;
    empty_cells += ink < 20;
  }
  std::printf("ink pixels %d, empty character cells %d\n", total_ink, empty_cells);
  check(empty_cells == 0, "every character cell has glyph pixels");

  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(font);
  DeleteObject(dib);
  DeleteDC(dc);
}

}  // namespace

int main() {
  check_code_page();
  check_font_drawing();
  std::printf("%s\n", failures ? "cp932_check: FAILED" : "cp932_check: all checks passed");
  return failures ? 1 : 0;
}
