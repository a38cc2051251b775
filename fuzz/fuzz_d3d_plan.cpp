// The texture tile grid and the layer vertices over any sizes, limits, placements and angles: a
// grid is refused or fits the slot table, and a drawn layer's vertices are finite and in range.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/image_payload.h"
#include "render/d3d_tile_plan.h"
#include "render/d3d_vertices.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  template <typename T>
  T Next() {
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const int64_t width = in.Next<int64_t>(), height = in.Next<int64_t>();
  qv::TileEdgeLimits width_limits{in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>()};
  qv::TileEdgeLimits height_limits{in.Next<int32_t>(), in.Next<int32_t>(), in.Next<int32_t>()};
  qv::TilePlan plan;
  if (qv::PlanTiles(width, height, width_limits, height_limits, &plan) == qv::TilePlanResult::kOk) {
    if (plan.columns * plan.rows > int32_t{qv::kMaxTextureSlots}) __builtin_trap();
    int64_t covered = 0;
    for (int32_t i = 0; i < plan.columns; ++i) covered += plan.widths[i];
    if (plan.columns > 0 && covered < width) __builtin_trap();
  }

  qv::ImagePayload picture{};
  picture.kind = in.Next<uint8_t>() % 3;
  picture.subpixel_x = in.Next<int64_t>();
  picture.subpixel_y = in.Next<int64_t>();
  picture.zoom_x = in.Next<int64_t>();
  picture.zoom_y = in.Next<int64_t>();
  picture.centre_x = in.Next<int64_t>();
  picture.centre_y = in.Next<int64_t>();
  picture.rotation_y = in.Next<float>();
  picture.rotation_x = in.Next<float>();
  picture.rotation_z = in.Next<float>();
  // A grid as a payload may hold it after any upload, or a damaged one.
  if (in.Next<uint8_t>() & 1) {
    picture.tile_columns = in.Next<uint8_t>();
    picture.tile_rows = in.Next<uint8_t>();
    for (int32_t& w : picture.tile_widths) w = in.Next<int16_t>();
    for (int32_t& h : picture.tile_heights) h = in.Next<int16_t>();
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
