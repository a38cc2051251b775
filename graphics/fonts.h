// Fonts: the catalogue of installed font families, the eight font slots (complete text styles with
// the objects that render their glyphs) and the measuring of one character. A character is rendered
// into a square one-bit bitmap of the current slot (a 0 bit is ink); the glyph blits read it.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int kFontSlotCount = 8;

struct FontSlot {
  // Style, with the defaults InitTextTables gives.
  uint32_t size;           // 20
  uint32_t line_height;    // 20
  uint32_t bold;           // 0
  uint32_t colour;         // 0xRRGGBB, 0xFFFFFF
  uint32_t second_colour;  // 0xFFFFFF
  uint8_t gradient_mode;   // 1
  uint8_t rotation;        // 0
  uint8_t antialias;       // 1
  uint8_t blend;           // 0
};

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
// 0 for a Japanese face, 1 for any other script.
int GetFontScriptFlag(int64_t index);
// The pitch flag of the current slot's entry: 1 default or variable pitch, 0 fixed, 255 other.
int IsCurrentFontProportional();
int64_t GetFontCount();

// Renders the first character (one or two bytes) of text and gives its advance width and ink
// height; 0 x 0 when the rendering objects cannot be made. Returns 0.
int MeasureText(const char* text, uint32_t size, uint32_t line_height, uint32_t bold,
                uint8_t antialias, int32_t* width, int32_t* height);

// Lists the installed fonts, gives each slot its default face, selects slot 0 and builds the
// tables. 0 on success.
int InitFontCatalogue();
// Builds the glyph tables and gives the eight slots their default styles.
void InitTextTables();
// Releases every slot's rendering objects (shutdown).
void FreeFontSlots();

}  // namespace qv
