// Placeholder glyph drawing: measures the character and draws nothing.
#include "graphics/glyph_draw.h"

#include "graphics/fonts.h"

namespace qv {

int32_t DrawGlyph(const char* character, uint32_t, uint32_t, uint8_t, uint8_t, uint32_t size,
                  uint32_t line_height, uint32_t bold, uint8_t antialias, uint32_t, int32_t,
                  int32_t, uint8_t, ObjectNode*) {
  int32_t width = 0;
  int32_t height = 0;
  MeasureText(character, size, line_height, bold, antialias, &width, &height);
  return width;
}

}  // namespace qv
