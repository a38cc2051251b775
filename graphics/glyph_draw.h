// Drawing one character of text into a layer's picture with the glyph of the current font slot:
// antialiased or not, with a colour gradient, rotation, thickening or a drop shadow.
#pragma once

#include <cstdint>

namespace qv {

struct ObjectNode;

// Draws one character into the layer's picture and returns its advance width. edge 0 draws the
// glyph once; 1..10 thickens it by that many pixels; 11 and above draws only a shadow offset by
// edge - 10 (the caller draws the glyph itself in a second call).
int32_t DrawGlyph(const char* character, uint32_t colour, uint32_t second_colour,
                  uint8_t gradient_mode, uint8_t rotation, uint32_t size, uint32_t line_height,
                  uint32_t bold, uint8_t antialias, uint32_t edge, int32_t x, int32_t y,
                  uint8_t blend, ObjectNode* layer);

}  // namespace qv
