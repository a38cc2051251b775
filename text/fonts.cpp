// The font catalogue, the slots and the measuring rules over the one-bit glyph bitmap. The
// platform lists the families and draws the glyphs (fonts_internal.h); everything here is the same
// under GDI and in the headless twin.
#include "text/fonts.h"

#include <algorithm>
#include <cstring>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "foundation/sjis_text.h"
#include "text/fonts_internal.h"

namespace qv {

// All three tables hold zeros until InitTextTables runs BuildGlyphTables, so measuring or blitting
// must wait for it: a box side of 0 would give a bitmap without bytes.
int32_t GlyphBoxSize[kMaxGlyphSize + 1];
uint16_t NibbleInkTable[256];
uint8_t GreyLevelTable[32];

namespace {

inline constexpr uint8_t kPitchProportional = 1;
inline constexpr uint8_t kPitchFixed = 0;
inline constexpr uint8_t kPitchOther = 255;

// Each entry counted in gFonts.count owns its face; FreeCatalogue releases the strings before the
// array.
struct FontEntry {
  char* face;           // heap copy
  uint8_t script_flag;  // 0 Japanese, 1 other
  uint8_t pitch_flag;   // kPitch*
};

// Slots refer to faces by entry index, so rebuilding the catalogue makes both slot_entry and the
// cached glyph keys stale.
struct FontCatalogue {
  FontEntry* entries;
  int64_t count;
  int64_t default_entry;  // every slot's face after start-up
  int64_t slot_entry[kFontSlotCount];
  int current_slot;
  FontSlot slots[kFontSlotCount];
};

FontCatalogue gFonts;

// The faces a slot starts with, the first installed one winning.
constexpr const char* kDefaultFaces[] = {"ＭＳ ゴシック", "標準ゴシック", "ＭＳ Ｐゴシック",
                                         "ＭＳ 明朝", "標準明朝"};
constexpr const char* kJapaneseScript = "日本語";

// Turns an index outside the catalogue, including entry 0 of an empty one, into null, which the
// accessors map to their own fallbacks.
const FontEntry* EntryAt(int64_t index) {
  return index >= 0 && index < gFonts.count ? &gFonts.entries[index] : nullptr;
}

uint8_t PitchFlag(uint8_t pitch_and_family) {
  switch (pitch_and_family & 3) {
    case 0:  // default pitch
    case 2:  // variable pitch
      return kPitchProportional;
    case 1:
      return kPitchFixed;
    default:
      return kPitchOther;
  }
}

// The first pass only counts; the second fills the entries it has room for (a family installed
// between the passes is left out).
struct CatalogueFill {
  // Entries allocated for the second pass; unused while counting.
  int64_t capacity;
  int64_t count;
  bool failed;
};

// A null gFonts.entries selects the counting pass, so FreeCatalogue has to run before the first
// enumeration.
void AddFamily(const FontFamilyInfo& family, void* context) {
  auto* fill = static_cast<CatalogueFill*>(context);
  if (!gFonts.entries) {
    ++fill->count;
    return;
  }
  if (fill->failed || fill->count >= fill->capacity) return;
  const size_t length = std::strlen(family.face);
  char* face = static_cast<char*>(AllocZeroed(length + 1));
  if (!face) {
    fill->failed = true;
    return;
  }
  // The name is copied because the platform's string need not outlive the callback; the extra
  // zeroed byte ends it.
  std::memcpy(face, family.face, length);
  // The count moves only once the face exists, so after a failure it still covers exactly the
  // entries FreeCatalogue must release.
  FontEntry& entry = gFonts.entries[fill->count++];
  entry.face = face;
  entry.script_flag = std::strcmp(family.script, kJapaneseScript) == 0 ? 0 : 1;
  entry.pitch_flag = PitchFlag(family.pitch_and_family);
}

void FreeCatalogue() {
  for (int64_t i = 0; i < gFonts.count; ++i) FreeMemory(gFonts.entries[i].face);
  FreeMemory(gFonts.entries);
  gFonts.entries = nullptr;
  gFonts.count = 0;
}

// Sizes, heights and weights arrive as unsigned 32-bit values and are compared as 64-bit ones, so
// -1 can match none of them.
void ForgetGlyphKey(GlyphSurface& glyph) {
  glyph.key_size = glyph.key_line_height = glyph.key_font_height = glyph.key_bold =
      glyph.key_entry = -1;
}

// Leaves slot.glyph alone. Gradient mode 1 still gives plain white here, since both colours are
// equal.
void SetDefaultStyle(FontSlot& slot) {
  slot.size = 20;
  slot.line_height = 20;
  slot.bold = 0;
  slot.colour = 0xFFFFFF;
  slot.second_colour = 0xFFFFFF;
  slot.gradient_mode = 1;
  slot.rotation = 0;
  slot.antialias = 1;
  slot.blend = 0;
}

void BuildGlyphTables() {
  // Size 20 gives 112 / 32 = 3, then 3 * 32 + 32 = 128. A side that is a multiple of 32 also makes
  // each one-bit row fill whole 32-bit words, as a DIB requires, so side / 8 is the exact row
  // stride.
  for (uint32_t s = 0; s <= kMaxGlyphSize; ++s)
    GlyphBoxSize[s] = static_cast<int32_t>((4 * s + 32) / 32 * 32 + 32);
  for (int b = 0; b < 256; ++b) {
    const int high_ink = 4 - __builtin_popcount(b >> 4);
    const int low_ink = 4 - __builtin_popcount(b & 0xF);
    // For b = 0x3F the high half has two 0 bits and the low half none, giving 2 * 256 + 0 = 512.
    NibbleInkTable[b] = static_cast<uint16_t>(high_ink * 256 + low_ink);
  }
  // Counts up to 14 stay proportional (14 gives 252); from 15 on, 270 and above are clamped to
  // 255.
  for (int i = 0; i < 32; ++i) GreyLevelTable[i] = static_cast<uint8_t>(std::min(18 * i, 255));
}

// A lead byte right before the terminator counts as one byte, so the NUL is never taken as a trail
// byte. An empty string also gives 1.
int CharacterLength(const char* text) {
  return IsSjisLeadByte(static_cast<uint8_t>(text[0])) && text[1] != '\0' ? 2 : 1;
}

// The rightmost ink column and the distance from the first ink row to the bitmap's bottom (0 and
// 0 for a glyph without ink).
void ScanInk(const GlyphSurface& glyph, int32_t* max_x, int32_t* top) {
  const int32_t row_bytes = glyph.side / 8;
  *max_x = 0;
  *top = 0;
  for (int32_t y = 0; y < glyph.side; ++y) {
    const uint8_t* row = glyph.bits + static_cast<size_t>(y) * row_bytes;
    for (int32_t b = row_bytes - 1; b >= 0; --b) {
      const uint8_t ink = static_cast<uint8_t>(~row[b]);
      if (ink == 0) continue;
      // side - y is at least 1 inside the loop, so 0 can only mean that no ink row has been found
      // yet.
      if (*top == 0) *top = glyph.side - y;
      // The lowest set bit of ink is the rightmost ink pixel of the byte.
      *max_x = std::max(*max_x, b * 8 + 7 - __builtin_ctz(ink));
      // Bytes further left cannot hold a column further right, so the row is finished.
      break;
    }
  }
}

}  // namespace

FontSlot& FontSlotAt(int slot) { return gFonts.slots[slot]; }
void SetCurrentFontSlot(int slot) { gFonts.current_slot = slot; }
int CurrentFontSlotIndex() { return gFonts.current_slot; }

// Only the index changes; the slot's old font object stays until PrepareGlyphSurface notices the
// different entry in its key.
int SelectFontByIndex(int64_t index) {
  if (index < 0 || index >= gFonts.count) return 0;
  gFonts.slot_entry[gFonts.current_slot] = index;
  return 1;
}

// A family listed under several scripts has several entries with one face; the later ones can be
// reached only by index.
int64_t FindFontByName(const char* name) {
  for (int64_t i = 0; i < gFonts.count; ++i)
    if (std::strcmp(gFonts.entries[i].face, name) == 0) return i;
  return -1;
}

// A missing name becomes index -1, which SelectFontByIndex refuses, leaving the slot's face
// unchanged.
int SelectFontByName(const char* name) { return SelectFontByIndex(FindFontByName(name)); }

const char* GetFontNameByIndex(int64_t index) {
  const FontEntry* entry = EntryAt(index);
  return entry ? entry->face : nullptr;
}

const char* GetCurrentFontName() { return GetFontNameByIndex(GetCurrentFontIndex()); }
int64_t GetCurrentFontIndex() { return gFonts.slot_entry[gFonts.current_slot]; }

int GetFontScriptFlag(int64_t index) {
  const FontEntry* entry = EntryAt(index);
  return entry ? entry->script_flag : 1;
}

int IsCurrentFontProportional() {
  const FontEntry* entry = EntryAt(GetCurrentFontIndex());
  return entry ? entry->pitch_flag : kPitchFixed;
}

int64_t GetFontCount() { return gFonts.count; }

// box_side is not part of the key, so it must follow from the size, as it does when MeasureText
// takes it from GlyphBoxSize. Antialiasing shows up through font_height: size 20 asks for 80 with
// it and 20 without.
int PrepareGlyphSurface(uint32_t size, uint32_t line_height, uint32_t bold, int32_t font_height,
                        int32_t box_side) {
  GlyphSurface& glyph = gFonts.slots[gFonts.current_slot].glyph;
  const int64_t entry = GetCurrentFontIndex();
  if (glyph.key_size == size && glyph.key_line_height == line_height &&
      glyph.key_font_height == font_height && glyph.key_bold == bold && glyph.key_entry == entry)
    return 0;
  glyph.key_size = size;
  glyph.key_line_height = line_height;
  glyph.key_font_height = font_height;
  glyph.key_bold = bold;
  glyph.key_entry = entry;
  const GlyphObjectsResult made =
      MakeGlyphObjects(&glyph, box_side, font_height, bold != 0, GetFontNameByIndex(entry));
  if (made == GlyphObjectsResult::kMade) return 1;
  // Without objects the key must not match, so the next character tries again rather than
  // drawing into a bitmap that does not exist.
  ReleaseGlyphObjects(&glyph);
  ForgetGlyphKey(glyph);
  ReportError(made == GlyphObjectsResult::kBitmapFailed ? kErrOutOfMemory : kErrFontCreate, true);
  return -1;
}

int MeasureText(const char* text, uint32_t size, uint32_t line_height, uint32_t bold,
                uint8_t antialias, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  if (size < kMinGlyphSize || size > kMaxGlyphSize) return 0;
  const int32_t side = GlyphBoxSize[size];
  const int32_t scale = antialias == 1 ? 4 : 1;
  const int32_t font_height = static_cast<int32_t>(size) * scale;
  if (PrepareGlyphSurface(size, line_height, bold, font_height, side) < 0) return 0;
  GlyphSurface& glyph = gFonts.slots[gFonts.current_slot].glyph;

  // Paper is a 1 bit, and the glyph is drawn without a background, so the previous character's ink
  // would otherwise remain.
  std::memset(glyph.bits, 0xFF, glyph.byte_count);
  const int length = CharacterLength(text);
  RenderGlyph(&glyph, text, length);
  // Clearing all three bytes first keeps a NUL behind a one-byte or two-byte character.
  std::memset(glyph.last_character, 0, sizeof glyph.last_character);
  std::memcpy(glyph.last_character, text, length);

  // Pitch flag 255 takes the fixed-pitch branch too. A proportional glyph of size 20, antialiased,
  // with its last ink at column 47 is 47 / 4 + 4 = 15 wide; a fixed one is 10 for one byte and 20
  // for two.
  if (IsCurrentFontProportional() == kPitchProportional) {
    int32_t max_x = 0;
    int32_t top = 0;
    ScanInk(glyph, &max_x, &top);
    *width = static_cast<int32_t>(std::min<int64_t>(size, max_x / scale + 4));
    *height = static_cast<int32_t>(std::min<int64_t>(line_height, top / scale + 4));
  } else {
    *width = static_cast<int32_t>(length == 1 ? size / 2 : size);
    *height = static_cast<int32_t>(line_height);
  }
  glyph.last_width = *width;
  glyph.last_height = *height;
  return 0;
}

int InitFontCatalogue() {
  // Glyph keys hold entry indices, not names, so a rebuilt catalogue could put another face behind
  // a key that still matches.
  FreeFontSlots();
  FreeCatalogue();
  CatalogueFill fill{};
  EnumerateFontFamilies(AddFamily, &fill);
  // No installed family is not a failure: the catalogue stays empty, faces read as null and the
  // platform chooses the font.
  if (fill.count > 0) {
    gFonts.entries = static_cast<FontEntry*>(AllocZeroed(sizeof(FontEntry) * fill.count));
    if (!gFonts.entries) {
      ReportError(kErrOutOfMemory, true);
      return -1;
    }
    fill.capacity = fill.count;
    fill.count = 0;
    EnumerateFontFamilies(AddFamily, &fill);
    // The second pass may have filled fewer entries than were counted. The count is set before the
    // failure check so that FreeCatalogue can reach the faces already copied.
    gFonts.count = fill.count;
    if (fill.failed) {
      FreeCatalogue();
      ReportError(kErrOutOfMemory, true);
      return -1;
    }
  }
  gFonts.default_entry = 0;
  for (const char* face : kDefaultFaces) {
    const int64_t index = FindFontByName(face);
    if (index < 0) continue;
    gFonts.default_entry = index;
    break;
  }
  // Has to follow the choice of default_entry, which it copies into every slot.
  InitTextTables();
  return 0;
}

void InitTextTables() {
  BuildGlyphTables();
  FreeFontSlots();
  for (int i = 0; i < kFontSlotCount; ++i) {
    SetDefaultStyle(gFonts.slots[i]);
    gFonts.slot_entry[i] = gFonts.default_entry;
  }
  gFonts.current_slot = 0;
}

void FreeFontSlots() {
  for (FontSlot& slot : gFonts.slots) {
    // Release comes before the reset, which would otherwise drop the only pointers to the objects.
    ReleaseGlyphObjects(&slot.glyph);
    slot.glyph = GlyphSurface{};
    // The reset leaves zeros in the key, and 0 is a valid entry index and weight, so the key is
    // set to -1 separately.
    ForgetGlyphKey(slot.glyph);
  }
}

void ResetFontSlots() { InitTextTables(); }

}  // namespace qv
