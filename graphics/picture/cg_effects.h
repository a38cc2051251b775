// The picture operations of the picture command that are neither filters nor scalings: rotation,
// blits of one picture onto another, the mix and the rule-picture wipe of two pictures, the
// differential copies, trimming to the visible area, resizing the canvas, and the exchange of two
// image objects. Each returns 0, or -1 after reporting (100010, 104030, or the resize box) with
// its objects unchanged. T and a source may be one node or share a payload: an operation then
// reads a copy of what it overwrites. Reads stay inside every picture an operation reads, however
// the sizes compare.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

struct ImagePayload;
struct ObjectNode;

// Mode 11 clears what lies outside the rotated picture; mode 12 leaves it as the buffer held it (a
// new buffer is cleared; at a quarter turn it clears beside the picture as mode 11 does). Any
// other mode does nothing. The result goes into S1's buffer when S1 has T's width and height.
int32_t RotateCg(ObjectNode* picture, ObjectNode* second, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1, int32_t angle, uint8_t n, uint8_t mode);

// Where a whole source picture placed at (x, y) in a destination overlaps it.
struct CgClip {
  int64_t source_x = 0, source_y = 0;
  int64_t dest_x = 0, dest_y = 0;
  int64_t width = 0, height = 0;  // nothing to do unless both are above 0
};
CgClip ClipCgRect(const ImagePayload& destination, const ImagePayload& source, int64_t x,
                  int64_t y);

int32_t BlitCg(ObjectNode* picture, ObjectNode* second, int32_t x, int32_t y, int32_t x1,
               int32_t y1, uint8_t n);
int32_t BlitCgBlend(ObjectNode* picture, ObjectNode* second, int32_t x, int32_t y, int32_t x1,
                    int32_t y1, uint8_t n);
// The mix: S2 at (x, y) becomes T faded toward S1 by level (0..255; a negative level mixes as 0).
int32_t BlitCgMasked(ObjectNode* picture, ObjectNode* second, ObjectNode* third, int32_t x,
                     int32_t y, int32_t x1, int32_t y1, int32_t level, uint8_t n);
int32_t RuleTransitionCg(ObjectNode* picture, ObjectNode* second, ObjectNode* rule,
                         ObjectNode* destination, int32_t x, int32_t y, int32_t x1, int32_t y1,
                         int32_t progress, int32_t softness, uint8_t n);
// One row of the wipe: `rule_table` weights from the blue byte of each rule pixel.
void RuleTransitionRow(const uint8_t* picture_row, const uint8_t* second_row,
                       const uint8_t* rule_row, uint8_t* destination_row, const int32_t* rule_table,
                       size_t length);
int32_t CopyCgDiff(ObjectNode* picture, ObjectNode* second, int32_t x, int32_t y, int32_t x1,
                   int32_t y1, uint8_t byte, uint8_t n);
int32_t CopyCgDiff2(ObjectNode* picture, ObjectNode* second, int32_t x, int32_t y, int32_t x1,
                    int32_t y1, uint8_t byte, uint8_t n);
// With no visible pixel and an edge to keep, T and S1 stay as they are.
int32_t TrimCg(ObjectNode* picture, ObjectNode* second, uint8_t n, uint8_t sides);
// A canvas wider than 8192 gets AllocCgBuffer's box and 100010; taller than any picture the
// engine holds (8192), 104030.
int32_t ResizeCg(ObjectNode* picture, ObjectNode* second, uint8_t n, int32_t left, int32_t right,
                 int32_t top, int32_t bottom);
// Mode 1 exchanges names, drawing places and positions; mode 2 also visibility, opacity, mask
// settings and blend mode.
int32_t SwapLayers(ObjectNode* picture, ObjectNode* second, uint8_t mode);
int SwapNodeOrder(ObjectNode* a, ObjectNode* b);

}  // namespace qv
