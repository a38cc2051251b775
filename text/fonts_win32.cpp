// The font verbs through GDI: the families come from EnumFontFamiliesExA on the screen, and each
// slot renders into a one-bit top-down DIB section (palette black, white) with its own memory DC
// and font. Under Wine the prefix maps the Japanese default faces to an installed Gothic face.
#include <windows.h>

#include <cstring>

#include "foundation/memory.h"
#include "foundation/win32_state.h"
#include "text/fonts_internal.h"

namespace qv {
namespace {

struct GdiGlyphObjects {
  HBITMAP bitmap;
  HDC dc;
  HFONT font;
};

struct EnumContext {
  FontFamilySink sink;
  void* context;
};

int CALLBACK EnumFontFamProc(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM param) {
  const auto* family = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  const auto* enumeration = reinterpret_cast<const EnumContext*>(param);
  const FontFamilyInfo info{family->elfLogFont.lfFaceName,
                            reinterpret_cast<const char*>(family->elfScript),
                            family->elfLogFont.lfPitchAndFamily};
  enumeration->sink(info, enumeration->context);
  return 1;
}

// A one-bit bitmap header with its two palette entries.
struct MonoBitmapInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[2];
};

}  // namespace

void EnumerateFontFamilies(FontFamilySink sink, void* context) {
  HDC screen = GetDC(nullptr);
  if (!screen) return;
  LOGFONTA wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  EnumContext enumeration{sink, context};
  EnumFontFamiliesExA(screen, &wanted, EnumFontFamProc, reinterpret_cast<LPARAM>(&enumeration), 0);
  ReleaseDC(nullptr, screen);
}

GlyphObjectsResult MakeGlyphObjects(GlyphSurface* surface, int32_t side, int32_t font_height,
                                    bool bold, const char* face) {
  ReleaseGlyphObjects(surface);
  auto* objects = static_cast<GdiGlyphObjects*>(AllocZeroed(sizeof(GdiGlyphObjects)));
  if (!objects) return GlyphObjectsResult::kBitmapFailed;
  surface->native = objects;

  MonoBitmapInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = side;
  info.header.biHeight = -side;  // top-down
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  info.colours[1] = RGBQUAD{255, 255, 255, 0};
  HDC window_dc = GetDC(gWin32.main_window);
  void* bits = nullptr;
  objects->bitmap = CreateDIBSection(window_dc, reinterpret_cast<const BITMAPINFO*>(&info),
                                     DIB_RGB_COLORS, &bits, nullptr, 0);
  objects->dc = CreateCompatibleDC(window_dc);
  if (window_dc) ReleaseDC(gWin32.main_window, window_dc);
  if (!objects->bitmap || !objects->dc || !bits) return GlyphObjectsResult::kBitmapFailed;
  surface->bits = static_cast<uint8_t*>(bits);
  surface->side = side;
  surface->byte_count = static_cast<uint32_t>(side) * side / 8;

  LOGFONTA logfont{};
  logfont.lfCharSet = DEFAULT_CHARSET;
  logfont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  logfont.lfHeight = font_height;
  logfont.lfWidth = 0;
  if (face) {
    std::strncpy(logfont.lfFaceName, face, LF_FACESIZE - 1);
    logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
  }
  objects->font = CreateFontIndirectA(&logfont);
  if (!objects->font) return GlyphObjectsResult::kFontFailed;
  SetBkMode(objects->dc, TRANSPARENT);
  SetTextColor(objects->dc, RGB(0, 0, 0));
  return GlyphObjectsResult::kMade;
}

void ReleaseGlyphObjects(GlyphSurface* surface) {
  auto* objects = static_cast<GdiGlyphObjects*>(surface->native);
  if (objects) {
    if (objects->font) DeleteObject(objects->font);
    if (objects->bitmap) DeleteObject(objects->bitmap);
    if (objects->dc) DeleteDC(objects->dc);
    FreeMemory(objects);
  }
  surface->native = nullptr;
  surface->bits = nullptr;
}

void RenderGlyph(GlyphSurface* surface, const char* character, int length) {
  auto* objects = static_cast<GdiGlyphObjects*>(surface->native);
  // The caller wrote the bits directly: GDI must not hold a stale batch over them.
  GdiFlush();
  HGDIOBJ old_bitmap = SelectObject(objects->dc, objects->bitmap);
  HGDIOBJ old_font = SelectObject(objects->dc, objects->font);
  TextOutA(objects->dc, 0, 0, character, length);
  SelectObject(objects->dc, old_font);
  SelectObject(objects->dc, old_bitmap);
  GdiFlush();
}

}  // namespace qv
