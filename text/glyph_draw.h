// Drawing one character of text into a layer's picture from the glyph bitmap of the current font
// slot (fonts.h): antialiased or not, with a colour gradient, rotation, thickening or a drop
// shadow.
//
// A glyph is drawn as a box s pixels wide and L rows high (s the size, L the line height; turned
// by 90 degrees for rotations 1 and 3), and only when the box lies wholly inside the picture.
// Output row r samples bitmap row trunc(K r / max(1, trunc(100 L / s))), K = 400 when antialiased
// (with the three rows below it) and 100 otherwise, so a glyph stretches or squeezes to the line
// height; output column c samples the four bitmap columns 4c..4c + 3 (antialiased) or column c.
// An antialiased pixel's alpha is the grey level of the ink count of its 4 x 4 block.
#pragma once

#include <cstdint>

namespace qv {

struct ObjectNode;

// A second colour of this value means no gradient.
inline constexpr uint32_t kNoSecondColour = 0xFFFFFFFF;

// The text style a character is drawn with: a font slot's, or the one a message op carries.
struct GlyphStyle {
  uint32_t colour;         // 0xRRGGBB
  uint32_t second_colour;  // the gradient's other end; kNoSecondColour: none
  uint8_t gradient_mode;   // see GlyphGradientCorners
  uint8_t rotation;        // quarter turns, 0..3
  uint32_t size, line_height;
  uint32_t bold;
  uint8_t antialias;  // 1: 4 x 4 samples a pixel; anything else: one bit a pixel
  uint8_t blend;      // 0: the glyph box overwrites the picture; else the glyph is laid over it
};

// Draws one character into the layer's picture at (x, y) and returns its advance width. edge 0
// draws the glyph once; 1..10 draws it nine times offset by up to edge pixels (a thickened glyph);
// 11 and above draws only a shadow offset by edge - 10 right, down and both (the caller draws the
// glyph itself in a second call). Nothing is drawn when the character cannot be rendered.
int32_t DrawGlyph(const char* character, const GlyphStyle& style, uint32_t edge, int32_t x,
                  int32_t y, ObjectNode* layer);

// The colours (0xRRGGBB) at the glyph box's corners, as the box is drawn on the screen.
struct GlyphCorners {
  uint32_t top_left, top_right, bottom_left, bottom_right;
};
// Modes 1..8 run from colour to second colour (kNoSecondColour: colour) downwards, upwards,
// rightwards, leftwards and along the four diagonals (through the per-channel midpoint); mode 0
// and modes above 8 are the plain colour. Rotations 1..3 take another mode's corners so the
// gradient turns with the text; rotations above 3 draw as 0.
GlyphCorners GlyphGradientCorners(uint8_t gradient_mode, uint8_t rotation, uint32_t colour,
                                  uint32_t second_colour);

// The two blits DrawGlyph makes of the current slot's bitmap, which MeasureText filled with the
// character. Both set the picture's has-alpha.
// Antialiased: blend 0 writes the gradient colour with the glyph's alpha over the whole box;
// any other blend lays the glyph over the picture.
void BlitGlyphGradient(uint32_t colour, uint32_t second_colour, uint8_t gradient_mode,
                       uint8_t rotation, uint32_t size, uint32_t line_height, int64_t x, int64_t y,
                       uint8_t blend, ObjectNode* layer);
// Not antialiased: ink becomes the opaque gradient colour; the rest of the box becomes opaque
// black with blend 0 and stays as it was otherwise.
void BlitGlyphAliased(uint32_t colour, uint32_t second_colour, uint8_t gradient_mode,
                      uint8_t rotation, uint32_t size, uint32_t line_height, int64_t x, int64_t y,
                      uint8_t blend, ObjectNode* layer);

// Lays count glyph pixels (0xAARRGGBB, alpha the glyph's coverage) over as many target pixels in
// a row, as the blended antialiased blit does: with weight w = alpha + 1 and the target's alpha
// t, the new alpha n = (t + w - ((t x w) >> 8) - 1) & 0xFF, and each colour byte d becomes
// d + trunc((glyph colour - d) x w / (n + 1)).
void LayGlyphPixelsOver(uint8_t* target, const uint32_t* pixels, int32_t count);

}  // namespace qv
