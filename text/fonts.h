// Fonts: the catalogue of installed font families, the eight font slots and the measuring of one
// character.
//
// A font slot is a complete text style (size, line height, colours, gradient, rotation, weight,
// antialiasing, blending) plus the objects that render its glyphs: a square one-bit bitmap of side
// GlyphBoxSize[size], rows top to bottom, the leftmost pixel in the high bit, a 0 bit being ink.
// MeasureText renders a character into the current slot's bitmap (four times the size when
// antialiased, so that each output pixel can count the ink of a 4 x 4 block) and measures it; the
// glyph blits then read that bitmap. The rendering objects are kept while the size, line height,
// font height, weight and face stay the same, so a run of characters in one style makes them once.
//
// The catalogue lists every installed family once per script it supports, in the order the system
// enumerates them, and is built once: fonts installed while the engine runs are not seen.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int kFontSlotCount = 8;
// Sizes that have a glyph box; other sizes measure 0 x 0 and draw nothing.
inline constexpr uint32_t kMinGlyphSize = 1;
inline constexpr uint32_t kMaxGlyphSize = 256;

// The rendering part of a slot. The cache key fields are -1 before the first use.
struct GlyphSurface {
  uint8_t* bits;        // side x side / 8 bytes
  int32_t side;         // D
  uint32_t byte_count;  // D x D / 8
  int64_t key_size, key_line_height, key_font_height, key_bold, key_entry;
  char last_character[3];  // one or two bytes and a NUL
  int32_t last_width, last_height;
  void* native;  // the platform's objects (bitmap, device context, font)
};

struct FontSlot {
  // Style, with the defaults InitTextTables gives.
  uint32_t size;           // 20
  uint32_t line_height;    // 20
  uint32_t bold;           // 0
  uint32_t colour;         // 0xRRGGBB, 0xFFFFFF
  uint32_t second_colour;  // 0xFFFFFF; 0xFFFFFFFF means no gradient
  uint8_t gradient_mode;   // 1
  uint8_t rotation;        // 0
  uint8_t antialias;       // 1
  uint8_t blend;           // 0
  GlyphSurface glyph;
};

// D = floor((4s + 32) / 32) x 32 + 32 for s = 0..256 (128 for s = 20); holds 4s rows and columns
// with room to spare for glyphs that reach past their cell.
extern int32_t GlyphBoxSize[kMaxGlyphSize + 1];
// For each byte: (0 bits in the high four) x 256 + (0 bits in the low four); a 0 bit is ink.
extern uint16_t NibbleInkTable[256];
// min(18 i, 255): entries 0..16 turn the ink count of a 4 x 4 block into an alpha.
extern uint8_t GreyLevelTable[32];

// slot 0..7 (callers check the range).
FontSlot& FontSlotAt(int slot);
// slot 0..7; the catalogue accessors below work on the current slot.
void SetCurrentFontSlot(int slot);
int CurrentFontSlotIndex();
// 1 and the slot takes entry index when index is below the count, else 0 and nothing changes.
int SelectFontByIndex(int64_t index);
// 1 and the slot takes the first entry with exactly that face name (byte for byte), else 0.
int SelectFontByName(const char* name);
// The first entry with exactly that face name, or -1.
int64_t FindFontByName(const char* name);
// The face of the current slot's entry; null when the catalogue is empty.
const char* GetCurrentFontName();
int64_t GetCurrentFontIndex();
// null outside 0..count-1.
const char* GetFontNameByIndex(int64_t index);
// 0 for a Japanese face, 1 for any other script (and outside the catalogue).
int GetFontScriptFlag(int64_t index);
// The pitch flag of the current slot's entry: 1 default or variable pitch, 0 fixed, 255 other.
int IsCurrentFontProportional();
int64_t GetFontCount();

// Makes or keeps the current slot's bitmap of side box_side, its drawing surface and its font: 0
// when the cache key (size, line height, font height, bold, face) is unchanged, 1 after making
// them anew, -1 after reporting 100010 (bitmap) or 102040 (font), both fatal.
int PrepareGlyphSurface(uint32_t size, uint32_t line_height, uint32_t bold, int32_t font_height,
                        int32_t box_side);

// Renders the first character (one or two bytes) of text into the current slot's bitmap and
// gives its advance width and ink height; 0 x 0 when the rendering objects cannot be made (or the
// size has no glyph box). Returns 0.
int MeasureText(const char* text, uint32_t size, uint32_t line_height, uint32_t bold,
                uint8_t antialias, int32_t* width, int32_t* height);

// Lists the installed fonts, gives each slot its default face, selects slot 0 and builds the
// tables. 0 on success, -1 after reporting 100010.
int InitFontCatalogue();
// Builds the glyph tables and gives the eight slots their default styles.
void InitTextTables();
// Releases every slot's rendering objects; the next character makes them again.
void FreeFontSlots();
// Shutdown: the slots' bitmaps, surfaces and fonts go.
inline void FreeGdiBuffers() { FreeFontSlots(); }
// Puts the slots back as start-up left them (styles, default faces, slot 0), keeping the
// catalogue, which is built once per process.
void ResetFontSlots();

}  // namespace qv
