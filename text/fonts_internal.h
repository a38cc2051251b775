// The verbs the font module asks of the platform: listing the installed families and making,
// using and releasing a slot's rendering objects. GDI serves them in fonts_win32.cpp; the headless
// twin in fonts_null.cpp draws synthetic glyphs, so everything above the bitmap is the same code
// on both.
#pragma once

#include <cstdint>

#include "text/fonts.h"

namespace qv {

// One family as the system lists it.
struct FontFamilyInfo {
  const char* face;          // the face name
  const char* script;        // the script's name ("日本語" for Japanese)
  uint8_t pitch_and_family;  // low two bits: 0 default, 1 fixed, 2 variable pitch
};
using FontFamilySink = void (*)(const FontFamilyInfo& family, void* context);

// Calls sink for each installed family, once per script it supports, in the system's order.
void EnumerateFontFamilies(FontFamilySink sink, void* context);

enum class GlyphObjectsResult { kMade, kBitmapFailed, kFontFailed };

// Releases the surface's old objects, then makes a side x side one-bit bitmap (surface->bits,
// rows top to bottom), a surface to draw it on and the font (face may be null: the system's
// choice), ready to draw black glyphs without a background.
GlyphObjectsResult MakeGlyphObjects(GlyphSurface* surface, int32_t side, int32_t font_height,
                                    bool bold, const char* face);
// Releases the surface's objects; bits becomes null. Harmless when none were made.
void ReleaseGlyphObjects(GlyphSurface* surface);
// Draws the character (length 1 or 2 bytes) at (0, 0) into the bitmap, which the caller has made
// all white; on return the bits hold the result.
void RenderGlyph(GlyphSurface* surface, const char* character, int length);

// --- The headless twin's controls, for tests.

// The families the headless twin lists; a negative count restores its own list.
void SetSyntheticFontFamilies(const FontFamilyInfo* families, int count);
// Makes the next MakeGlyphObjects calls fail this way (kMade: succeed again).
void SetSyntheticGlyphFailure(GlyphObjectsResult failure);
// The extent of a synthetic glyph's ink: columns [left, right) and rows [top, bottom); empty
// (right == left) for the spaces. Only the middle row, (top + bottom) / 2, reaches column
// right - 1; the others end a quarter of the width earlier, so the rightmost ink is neither on the
// first nor on the last ink row. Drawn at font height font_height, it stays inside the glyph box.
struct SyntheticInk {
  int32_t left, top, right, bottom;
};
SyntheticInk SyntheticGlyphInk(const char* character, int length, int32_t font_height, bool bold);

}  // namespace qv
