// How a picture is cut into Direct3D texture tiles.
//
// Devices limit texture sizes and old ones want powers of two, while a picture may be 8192 pixels
// wide; so a picture drawn by the GPU is a grid of tiles. Along each axis the tiles are the
// smallest power of two (16 to 8192) that holds what is left of the picture, cut down to the
// device's, the settings' and the picture's own limit, so only the last column and row carry
// transparent padding. The grid is at most 31 x 31 and, because the slot table of a picture's
// tiles (render/texture_tiles.h) holds kMaxTextureSlots textures, at most that many tiles in all.
// The plan is computed in 64 bits, so any size from a file or script gives a grid or a refusal,
// never an overrun.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/image_payload.h"

namespace qv {

// A column or row count reaching this is refused ("TXNUM Overflow Error." / "TYNUM ..."): a plan
// keeps 32 widths and 32 heights.
inline constexpr int32_t kMaxTileCount = 32;
// The textures a picture's tiles hold at most.
inline constexpr size_t kMaxTextureSlots = 256;
// Tile sizes are powers of two up to this.
inline constexpr int32_t kMaxTileSize = 8192;

struct TilePlan {
  int32_t columns = 0;
  int32_t rows = 0;
  int32_t widths[kMaxTileCount] = {};
  int32_t heights[kMaxTileCount] = {};
};

// The limits that cut a tile edge down, in the order they apply; 0 or less is no limit.
struct TileEdgeLimits {
  int32_t device = 0;
  int32_t settings = 0;
  int32_t picture = 0;
};

enum class TilePlanResult {
  kOk,
  kTooManyColumns,  // columns reached kMaxTileCount
  kTooManyRows,     // rows reached kMaxTileCount
  kTooManyTiles,    // columns x rows exceed kMaxTextureSlots
};

// The power-of-two tile edge for what is left of a picture: the smallest of 16 .. 8192 that holds
// it (8192 for anything larger).
int32_t TileSizeFor(int64_t remaining);

// Cuts one axis of the given length into tile sizes. The count of tiles (0 for a length of 0 or
// less), or -1 when kMaxTileCount would be reached; *remaining is then what was left to cut.
int32_t PlanTileEdge(int64_t length, const TileEdgeLimits& limits, int32_t* sizes,
                     int64_t* remaining);

// The grid for a picture of width x height. On kTooManyRows, *rows_remaining is what was left of
// the height (the overflow message shows it); on any refusal the plan is not usable.
TilePlanResult PlanTiles(int64_t width, int64_t height, const TileEdgeLimits& width_limits,
                         const TileEdgeLimits& height_limits, TilePlan* plan,
                         int64_t* rows_remaining = nullptr);

// Copies the tile at (x, y) of size tile_width x tile_height of a picture of width x height into
// rows of tile_width x 4 bytes, pitch bytes apart. The pixels come from the source picture, read at
// its own stride; every pixel beyond width x height or beyond the source's own size (all of them
// when it has no pixels) is transparent black, so a smaller source never reads past its buffer.
void CopyTilePixels(const ImagePayload& source, int64_t width, int64_t height, int64_t x, int64_t y,
                    int32_t tile_width, int32_t tile_height, uint8_t* rows, size_t pitch);

}  // namespace qv
