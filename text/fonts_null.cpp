// The headless twin of the font verbs: a fixed list of families and synthetic glyphs. A glyph is
// a block whose size follows from the character's code and the font height, with an all-ink
// outline and a patterned inside, so that measuring and blitting see varied, deterministic ink
// without any font files. The shapes are nothing like real glyphs; only the rules above the bitmap
// are meant to match GDI.
#include <algorithm>
#include <iterator>

#include "foundation/memory.h"
#include "text/fonts_internal.h"

namespace qv {
namespace {

constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kVariablePitch = 2;

constexpr FontFamilyInfo kOwnFamilies[] = {
    {"ＭＳ ゴシック", "日本語", kFixedPitch},      {"ＭＳ ゴシック", "欧文", kFixedPitch},
    {"ＭＳ Ｐゴシック", "日本語", kVariablePitch}, {"ＭＳ Ｐゴシック", "欧文", kVariablePitch},
    {"ＭＳ 明朝", "日本語", kFixedPitch},
};

struct SyntheticFonts {
  const FontFamilyInfo* families = kOwnFamilies;
  int family_count = static_cast<int>(std::size(kOwnFamilies));
  GlyphObjectsResult failure = GlyphObjectsResult::kMade;
};
SyntheticFonts gSynthetic;

// What a synthetic surface remembers beside its bits.
struct SyntheticSurface {
  int32_t font_height;
  bool bold;
};

// Clears (inks) the bits of pattern that fall in columns [left, right) of a bitmap row.
void InkSpan(uint8_t* row, int32_t left, int32_t right, uint8_t pattern) {
  for (int32_t byte = left / 8; byte * 8 < right; ++byte) {
    uint8_t span = 0xFF;
    if (byte * 8 < left) span = static_cast<uint8_t>(span >> (left - byte * 8));
    if (byte * 8 + 8 > right) span = static_cast<uint8_t>(span & (0xFF << (byte * 8 + 8 - right)));
    row[byte] = static_cast<uint8_t>(row[byte] & ~(span & pattern));
  }
}

}  // namespace

void EnumerateFontFamilies(FontFamilySink sink, void* context) {
  for (int i = 0; i < gSynthetic.family_count; ++i) sink(gSynthetic.families[i], context);
}

void SetSyntheticFontFamilies(const FontFamilyInfo* families, int count) {
  const bool own = count < 0;
  gSynthetic.families = own ? kOwnFamilies : families;
  gSynthetic.family_count = own ? static_cast<int>(std::size(kOwnFamilies)) : count;
}

void SetSyntheticGlyphFailure(GlyphObjectsResult failure) { gSynthetic.failure = failure; }

GlyphObjectsResult MakeGlyphObjects(GlyphSurface* surface, int32_t side, int32_t font_height,
                                    bool bold, const char*) {
  ReleaseGlyphObjects(surface);
  if (gSynthetic.failure == GlyphObjectsResult::kBitmapFailed) return gSynthetic.failure;
  const uint32_t byte_count = static_cast<uint32_t>(side) * side / 8;
  surface->bits = static_cast<uint8_t*>(AllocZeroed(byte_count));
  if (!surface->bits) return GlyphObjectsResult::kBitmapFailed;
  surface->side = side;
  surface->byte_count = byte_count;
  if (gSynthetic.failure == GlyphObjectsResult::kFontFailed) return gSynthetic.failure;
  auto* native = static_cast<SyntheticSurface*>(AllocZeroed(sizeof(SyntheticSurface)));
  if (!native) return GlyphObjectsResult::kFontFailed;
  native->font_height = font_height;
  native->bold = bold;
  surface->native = native;
  return GlyphObjectsResult::kMade;
}

void ReleaseGlyphObjects(GlyphSurface* surface) {
  FreeMemory(surface->bits);
  FreeMemory(surface->native);
  surface->bits = nullptr;
  surface->native = nullptr;
}

SyntheticInk SyntheticGlyphInk(const char* character, int length, int32_t font_height, bool bold) {
  const auto first = static_cast<uint8_t>(character[0]);
  const uint32_t code = length == 2 ? first * 256u + static_cast<uint8_t>(character[1]) : first;
  const int32_t left = font_height / 16;
  if (code == 0 || code == ' ' || code == 0x8140) return {left, 0, left, 0};  // the spaces
  const int32_t sixteenths = length == 2 ? 10 + code % 5 : 4 + code % 5;
  const int32_t width = font_height * sixteenths / 16 + (bold ? font_height / 16 : 0);
  return {left, font_height / 8 + static_cast<int32_t>(code % 3), left + (width > 0 ? width : 1),
          font_height * 15 / 16 + 1};
}

void RenderGlyph(GlyphSurface* surface, const char* character, int length) {
  const auto* native = static_cast<const SyntheticSurface*>(surface->native);
  const SyntheticInk ink = SyntheticGlyphInk(character, length, native->font_height, native->bold);
  if (ink.right == ink.left) return;
  const auto seed = static_cast<uint8_t>(character[length - 1]);
  const int32_t middle = (ink.top + ink.bottom) / 2;
  const int32_t short_right = ink.left + std::max(1, (ink.right - ink.left) * 3 / 4);
  for (int32_t y = ink.top; y < ink.bottom; ++y) {
    uint8_t* row = surface->bits + static_cast<size_t>(y) * (surface->side / 8);
    const int32_t right = y == middle ? ink.right : short_right;
    if (y == ink.top || y == ink.bottom - 1) {
      InkSpan(row, ink.left, right, 0xFF);
      continue;
    }
    // Inside, pairs of ink columns alternate with pairs of paper, shifting every two rows.
    InkSpan(row, ink.left, right, ((y + seed) & 2) ? 0xCC : 0x33);
    InkSpan(row, ink.left, ink.left + 1, 0xFF);
    InkSpan(row, right - 1, right, 0xFF);
  }
}

}  // namespace qv
