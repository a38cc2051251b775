// Placeholder fonts: no catalogue yet; characters measure as fixed pitch.
#include "graphics/fonts.h"

#include "foundation/sjis_text.h"

namespace qv {
namespace {

FontSlot g_slots[kFontSlotCount];
int g_current_slot = 0;

}  // namespace

// The reference is into the shared array, so a write through it changes the slot itself and lasts
// until InitTextTables runs again.
FontSlot& FontSlotAt(int slot) { return g_slots[slot]; }
void SetCurrentFontSlot(int slot) { g_current_slot = slot; }
int CurrentFontSlotIndex() { return g_current_slot; }
int SelectFontByIndex(int64_t) { return 0; }
int SelectFontByName(const char*) { return 0; }
// 0 would be a valid index, so not found has to be negative.
int64_t FindFontByName(const char*) { return -1; }
const char* GetCurrentFontName() { return nullptr; }
int64_t GetCurrentFontIndex() { return 0; }
const char* GetFontNameByIndex(int64_t) { return nullptr; }
int GetFontScriptFlag(int64_t) { return 1; }
int IsCurrentFontProportional() { return 0; }
int64_t GetFontCount() { return 0; }

int MeasureText(const char* text, uint32_t size, uint32_t line_height, uint32_t, uint8_t,
                int32_t* width, int32_t* height) {
  // A lead byte right before the terminator counts as one byte. At size 20 a two-byte character is
  // 20 wide and a single byte 10; size 21 also gives 10, as the division truncates.
  bool two_bytes = IsSjisLeadByte(static_cast<uint8_t>(text[0])) && text[1] != '\0';
  *width = static_cast<int32_t>(two_bytes ? size : size / 2);
  *height = static_cast<int32_t>(line_height);
  return 0;
}

int InitFontCatalogue() {
  // InitTextTables resets the styles but not the selection.
  g_current_slot = 0;
  InitTextTables();
  return 0;
}

void InitTextTables() {
  // The values are positional and follow the field order of FontSlot.
  for (FontSlot& slot : g_slots) slot = FontSlot{20, 20, 0, 0xFFFFFF, 0xFFFFFF, 1, 0, 1, 0};
}

void FreeFontSlots() {}

}  // namespace qv
