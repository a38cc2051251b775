// The texture tile grid and the layer vertices over any sizes, limits, placements and angles: a
// grid is refused or fits the slot table, and a drawn layer's vertices are finite and in range.
#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/byte_reader.h"
#include "graphics/image_payload.h"
#include "render/d3d_tile_plan.h"
#include "render/d3d_vertices.h"
#include "render/texture_tiles.h"

namespace {

float F32(qv::ByteReader& in) { return std::bit_cast<float>(in.U32()); }
int64_t I64(qv::ByteReader& in) { return static_cast<int64_t>(in.U64()); }
int32_t I32(qv::ByteReader& in) { return static_cast<int32_t>(in.U32()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::ByteReader in(data, size);
  const int64_t width = I64(in), height = I64(in);
  qv::TileEdgeLimits width_limits{I32(in), I32(in), I32(in)};
  qv::TileEdgeLimits height_limits{I32(in), I32(in), I32(in)};
  qv::TilePlan plan;
  if (qv::PlanTiles(width, height, width_limits, height_limits, &plan) == qv::TilePlanResult::kOk) {
    if (plan.columns * plan.rows > int32_t{qv::kMaxTextureSlots}) __builtin_trap();
    int64_t covered = 0;
    for (int32_t i = 0; i < plan.columns; ++i) {
      if (plan.widths[i] <= 0) __builtin_trap();
      covered += plan.widths[i];
    }
    if (plan.columns > 0 && covered < width) __builtin_trap();
  }

  qv::ImagePayload picture{};
  picture.kind = in.U8() % 3;
  picture.subpixel_x = I64(in);
  picture.subpixel_y = I64(in);
  picture.zoom_x = I64(in);
  picture.zoom_y = I64(in);
  picture.centre_x = I64(in);
  picture.centre_y = I64(in);
  picture.rotation_y = F32(in);
  picture.rotation_x = F32(in);
  picture.rotation_z = F32(in);
  // A grid as a payload may hold it after any upload, or a damaged one.
  qv::TextureTiles tiles{};
  if (in.U8() & 1) {
    tiles.plan.columns = in.U8();
    tiles.plan.rows = in.U8();
    for (int32_t& w : tiles.plan.widths) w = static_cast<int16_t>(in.U16());
    for (int32_t& h : tiles.plan.heights) h = static_cast<int16_t>(in.U16());
    picture.tiles = &tiles;
    plan = qv::TilePlanOf(picture);
  }
  qv::LayerQuads quads;
  if (!qv::PrepareLayerQuads(qv::PlacementOf(picture), plan, 0xFFFFFFFFu, &quads)) return 0;
  for (int32_t row = 0; row < plan.rows; ++row) {
    for (int32_t column = 0; column < plan.columns; ++column) {
      qv::LayerVertex vertices[4];
      qv::TileVertices(quads, column, row, vertices);
      for (const qv::LayerVertex& v : vertices) {
        for (float f : {v.x, v.y, v.uv[0][0], v.uv[0][1]})
          if (!std::isfinite(f)) __builtin_trap();
        if (std::fabs(v.x) > qv::kMaxVertexCoordinate || std::fabs(v.y) > qv::kMaxVertexCoordinate)
          __builtin_trap();
      }
    }
  }
  return 0;
}
