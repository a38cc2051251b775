/*
 * Cuts a picture into a grid of texture tiles and copies one tile's pixels out of it. PlanTiles
 * runs the same greedy cut once per axis, then checks the product of both counts. The copy works
 * from a tile's position and size alone, so its caller walks the planned sizes and sums them into
 * x and y. Nothing here keeps state between calls.
 */
#include "render/d3d_tile_plan.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

inline constexpr int32_t kMinTileSize = 16;

int32_t ApplyLimit(int32_t size, int32_t limit) { return limit > 0 && size > limit ? limit : size; }

}  // namespace

int32_t TileSizeFor(int64_t remaining) {
  int32_t size = kMinTileSize;
  while (size < kMaxTileSize && size < remaining) size *= 2;
  return size;
}

int32_t PlanTileEdge(int64_t length, const TileEdgeLimits& limits, int32_t* sizes,
                     int64_t* remaining) {
  int32_t count = 0;
  int64_t left = length;
  while (left > 0) {
    // Limits apply after rounding up: 600 with a limit of 512 gives 1024 cut to 512, then 128 for
    // the remaining 88, leaving -40.
    int32_t size = TileSizeFor(left);
    size = ApplyLimit(size, limits.device);
    size = ApplyLimit(size, limits.settings);
    size = ApplyLimit(size, limits.picture);
    sizes[count++] = size;
    left -= size;
    // Tested after the store, so index 31 is the last one written, and a cut that ends exactly on
    // the 32nd tile is refused too.
    if (count == kMaxTileCount) {
      if (remaining) *remaining = left;
      return -1;
    }
  }
  if (remaining) *remaining = left;
  return count;
}

TilePlanResult PlanTiles(int64_t width, int64_t height, const TileEdgeLimits& width_limits,
                         const TileEdgeLimits& height_limits, TilePlan* plan,
                         int64_t* rows_remaining) {
  *plan = TilePlan{};
  plan->columns = PlanTileEdge(width, width_limits, plan->widths, nullptr);
  if (plan->columns < 0) return TilePlanResult::kTooManyColumns;
  // Not reached when the columns are refused, so *rows_remaining is then left unwritten.
  plan->rows = PlanTileEdge(height, height_limits, plan->heights, rows_remaining);
  if (plan->rows < 0) return TilePlanResult::kTooManyRows;
  // 31 x 31 tiles would fit the counts but not the slot table: a picture of 8192 x 4352 at tiles
  // of 512 x 256 would write textures past its last slot.
  if (int64_t{plan->columns} * plan->rows > int64_t{kMaxTextureSlots})
    return TilePlanResult::kTooManyTiles;
  return TilePlanResult::kOk;
}

void CopyTilePixels(const ImagePayload& source, int64_t width, int64_t height, int64_t x, int64_t y,
                    int32_t tile_width, int32_t tile_height, uint8_t* rows, size_t pitch) {
  const size_t tile_row_bytes = size_t(tile_width) * 4;
  int64_t right = x, bottom = y;  // the covered part ends here
  if (source.pixels && source.width > 0 && source.height > 0 && x >= 0 && y >= 0) {
    // The outer max keeps right - x from going negative for a tile wholly past the source: x = 512
    // with a source 300 wide gives 0 covered bytes, not a huge size_t.
    right = std::max(x, std::min({x + tile_width, width, int64_t{source.width}}));
    bottom = std::max(y, std::min({y + tile_height, height, int64_t{source.height}}));
  }
  const size_t source_stride = size_t(source.width) * 4;
  const size_t covered_bytes = size_t(right - x) * 4;
  for (int32_t row = 0; row < tile_height; ++row) {
    uint8_t* out = rows + size_t(row) * pitch;
    size_t filled = 0;
    if (y + row < bottom && covered_bytes > 0) {
      std::memcpy(out, source.pixels + size_t(y + row) * source_stride + size_t(x) * 4,
                  covered_bytes);
      filled = covered_bytes;
    }
    std::memset(out + filled, 0, tile_row_bytes - filled);
  }
}

}  // namespace qv
