// The vertices that place a picture's texture tiles in the back buffer.
//
// Each tile is a quad of four pre-transformed vertices drawn as a triangle strip. The layer's
// edges start half a pixel up and left of its position so that texel centres fall on pixel
// centres; zoom stretches each tile and the next starts where the previous ended; the texture
// coordinates are nudged by a quarter of each edge's 16.16 fraction over the tile size; and the
// whole layer turns about its transform centre by a yaw-pitch-roll matrix without perspective.
//
// Positions, zooms and angles come from scripts as 64-bit numbers and floats. A layer whose edges
// or turned corners would leave kMaxVertexCoordinate, or whose angles are not finite, is drawn as
// nothing: the vertices handed to Direct3D are always finite and the 16.16 fractions never
// overflow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/image_payload.h"
#include "render/d3d_tile_plan.h"

namespace qv {

// The vertex format of layer drawing (stream 0 of its vertex declaration).
struct LayerVertex {
  float x, y, z, rhw;  // pre-transformed position
  uint32_t colour;     // diffuse, ARGB
  float uv[8][2];      // texture coordinates 0 .. 7; layer drawing uses only the first pair
};
static_assert(sizeof(LayerVertex) == 84);
static_assert(offsetof(LayerVertex, colour) == 16);
static_assert(offsetof(LayerVertex, uv) == 20);

// No edge or corner of a drawn layer is further from the origin than this many pixels: far beyond
// any back buffer, small enough that positions stay exact in 16.16 fixed point and in floats.
inline constexpr double kMaxVertexCoordinate = 16777216.0;

// Where and how a layer is drawn, in pixels, percent and degrees.
struct LayerPlacement {
  double x = 0, y = 0;                  // top-left
  double zoom_x = 100, zoom_y = 100;    // percent
  double yaw = 0, pitch = 0, roll = 0;  // degrees about y, x and z
  double centre_x = 0, centre_y = 0;    // the point the layer turns about
};

// The placement stored in a picture (hundredths of pixels, percent and degrees). An E-mote picture
// is drawn at the origin at full size and unturned: its player places the character itself.
LayerPlacement PlacementOf(const ImagePayload& picture);

// The diffuse colour of a layer's vertices: the opacity (clamped to a byte; 0 with opacity off) in
// all four channels for the blend modes whose stages read it, opaque black for the others.
uint32_t LayerVertexColour(int32_t opacity, bool opacity_on, uint8_t blend_mode);

// D3DXMatrixRotationYawPitchRoll's matrix (row vectors; roll about z, then pitch about x, then yaw
// about y), angles in radians.
void YawPitchRollMatrix(float yaw, float pitch, float roll, float matrix[4][4]);

// Everything needed to make the quads of one layer: its tile edges and its turn.
struct LayerQuads {
  TilePlan plan;
  double column_edges[kMaxTileCount + 1];  // left of each column, then the right of the last
  double row_edges[kMaxTileCount + 1];
  float matrix[4][4];
  double centre_x, centre_y;
  uint32_t colour;
};

// Prepares the quads of a layer with the given grid; false when the layer is to be drawn as
// nothing (no tiles, or a position, zoom or angle out of bounds).
bool PrepareLayerQuads(const LayerPlacement& placement, const TilePlan& plan, uint32_t colour,
                       LayerQuads* quads);

// The four vertices of a tile, in triangle-strip order: bottom left, bottom right, top left, top
// right.
void TileVertices(const LayerQuads& quads, int32_t column, int32_t row, LayerVertex vertices[4]);

}  // namespace qv
