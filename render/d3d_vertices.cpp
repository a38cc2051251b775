#include "render/d3d_vertices.h"

#include "render/d3d_layer_rules.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Degrees to radians as the drawing has always converted them (pi / 180 rounded to a float).
inline constexpr double kRadiansPerDegree = 0.01745329238474369;

bool Within(double value) {
  return std::isfinite(value) && std::fabs(value) <= kMaxVertexCoordinate;
}

// A whole turn changes nothing; taking it away first keeps the turn of a layer that has spun for
// hours as exact as the stored angle.
float Radians(double degrees) {
  return static_cast<float>(std::fmod(degrees, 360.0) * kRadiansPerDegree);
}

// The fraction of an edge position in 16.16 fixed point, truncated toward zero.
double Fraction16(double position) {
  const int64_t fixed = static_cast<int64_t>(position * 65536.0);
  return static_cast<double>(fixed % 65536) / 65536.0;
}

// A grid read back from a payload is drawn only when every tile has a size to divide by.
bool ValidSizes(const int32_t* sizes, int32_t count) {
  if (count <= 0 || count > kMaxTileCount) return false;
  for (int32_t i = 0; i < count; ++i)
    if (sizes[i] <= 0 || sizes[i] > kMaxTileSize) return false;
  return true;
}

// Fills the edges of one axis; false when one leaves the drawable range.
bool FillEdges(double start, double zoom_percent, const int32_t* sizes, int32_t count,
               double* edges) {
  edges[0] = start - 0.5;
  if (!Within(edges[0])) return false;
  for (int32_t i = 0; i < count; ++i) {
    edges[i + 1] = edges[i] + sizes[i] * zoom_percent / 100.0;
    if (!Within(edges[i + 1])) return false;
  }
  return true;
}

void Turn(const LayerQuads& quads, double x, double y, float* out_x, float* out_y) {
  const double dx = x - quads.centre_x;
  const double dy = y - quads.centre_y;
  *out_x = static_cast<float>(dx * quads.matrix[0][0] + dy * quads.matrix[1][0] + quads.centre_x);
  *out_y = static_cast<float>(dx * quads.matrix[0][1] + dy * quads.matrix[1][1] + quads.centre_y);
}

}  // namespace

LayerPlacement PlacementOf(const ImagePayload& picture) {
  LayerPlacement placement;
  placement.centre_x = static_cast<double>(picture.centre_x) / 100.0;
  placement.centre_y = static_cast<double>(picture.centre_y) / 100.0;
  if (picture.kind == 2) return placement;
  placement.x = static_cast<double>(picture.subpixel_x) / 100.0;
  placement.y = static_cast<double>(picture.subpixel_y) / 100.0;
  placement.zoom_x = static_cast<double>(picture.zoom_x) / 100.0;
  placement.zoom_y = static_cast<double>(picture.zoom_y) / 100.0;
  placement.yaw = static_cast<double>(picture.rotation_y) / 100.0;
  placement.pitch = static_cast<double>(picture.rotation_x) / 100.0;
  placement.roll = static_cast<double>(picture.rotation_z) / 100.0;
  return placement;
}

uint32_t LayerVertexColour(int32_t opacity, bool opacity_on, uint8_t blend_mode) {
  // The values 98 and 100 have no states of their own but take the opacity as the drawn modes do.
  if (!HasOwnBlendStates(blend_mode) && blend_mode != 98 && blend_mode != 100) return 0xFF000000u;
  const uint32_t byte = opacity_on ? static_cast<uint32_t>(std::clamp(opacity, 0, 255)) : 0;
  return byte * 0x01010101u;
}

void YawPitchRollMatrix(float yaw, float pitch, float roll, float matrix[4][4]) {
  const double sy = std::sin(yaw), cy = std::cos(yaw);
  const double sp = std::sin(pitch), cp = std::cos(pitch);
  const double sr = std::sin(roll), cr = std::cos(roll);
  const double rows[4][4] = {
      {cr * cy + sr * sp * sy, sr * cp, sr * sp * cy - cr * sy, 0},
      {cr * sp * sy - sr * cy, cr * cp, cr * sp * cy + sr * sy, 0},
      {cp * sy, -sp, cp * cy, 0},
      {0, 0, 0, 1},
  };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] = static_cast<float>(rows[i][j]);
}

bool PrepareLayerQuads(const LayerPlacement& placement, const TilePlan& plan, uint32_t colour,
                       LayerQuads* quads) {
  quads->plan = plan;
  quads->colour = colour;
  if (!ValidSizes(plan.widths, plan.columns) || !ValidSizes(plan.heights, plan.rows)) return false;
  if (!std::isfinite(placement.yaw) || !std::isfinite(placement.pitch) ||
      !std::isfinite(placement.roll) || !Within(placement.centre_x) || !Within(placement.centre_y))
    return false;
  if (!FillEdges(placement.x, placement.zoom_x, plan.widths, plan.columns, quads->column_edges) ||
      !FillEdges(placement.y, placement.zoom_y, plan.heights, plan.rows, quads->row_edges))
    return false;
  quads->centre_x = placement.centre_x;
  quads->centre_y = placement.centre_y;
  YawPitchRollMatrix(Radians(placement.yaw), Radians(placement.pitch), Radians(placement.roll),
                     quads->matrix);
  // Every tile corner lies inside the layer's rectangle, so its turned corners bound them all.
  for (double x : {quads->column_edges[0], quads->column_edges[plan.columns]}) {
    for (double y : {quads->row_edges[0], quads->row_edges[plan.rows]}) {
      float turned_x, turned_y;
      Turn(*quads, x, y, &turned_x, &turned_y);
      if (!Within(turned_x) || !Within(turned_y)) return false;
    }
  }
  return true;
}

void TileVertices(const LayerQuads& quads, int32_t column, int32_t row, LayerVertex vertices[4]) {
  const double left = quads.column_edges[column], right = quads.column_edges[column + 1];
  const double top = quads.row_edges[row], bottom = quads.row_edges[row + 1];
  const double tile_width = quads.plan.widths[column], tile_height = quads.plan.heights[row];
  const float u0 = static_cast<float>(Fraction16(left) / tile_width / 4);
  const float u1 = static_cast<float>(1 + Fraction16(right) / tile_width / 4);
  const float v0 = static_cast<float>(Fraction16(top) / tile_height / 4);
  const float v1 = static_cast<float>(1 + Fraction16(bottom) / tile_height / 4);
  const struct {
    double x, y;
    float u, v;
  } corners[4] = {
      {left, bottom, u0, v1}, {right, bottom, u1, v1}, {left, top, u0, v0}, {right, top, u1, v0}};
  for (int i = 0; i < 4; ++i) {
    LayerVertex& vertex = vertices[i];
    vertex = LayerVertex{};
    Turn(quads, corners[i].x, corners[i].y, &vertex.x, &vertex.y);
    vertex.rhw = 1.0f;
    vertex.colour = quads.colour;
    vertex.uv[0][0] = corners[i].u;
    vertex.uv[0][1] = corners[i].v;
  }
}

}  // namespace qv
