// The Direct3D tiles of a picture: the textures of its grid, the grid they were cut by and the tile
// limits the picture was uploaded with (render/d3d_tile_plan.h says how a picture is cut, and
// render/d3d_tiles.h how tiles are filled). A picture gets its tiles on its first upload, so a
// picture the GPU never draws carries no slot table; the textures go when the picture's last node
// lets go of it, the record with the picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/image_payload.h"
#include "render/d3d_tile_plan.h"

struct IDirect3DTexture9;

namespace qv {

struct TextureTiles {
  IDirect3DTexture9* slots[kMaxTextureSlots];  // row by row; null where no texture was made
  TilePlan plan;
  int32_t width_limit;  // 0 = none
  int32_t height_limit;
};

// The picture's tiles, or null when it has none (never uploaded, or no picture).
inline TextureTiles* TilesOf(const ImagePayload* picture) {
  return picture ? picture->tiles : nullptr;
}

// The picture's tiles, made empty on first need. Null after reporting 100010.
TextureTiles* MakeTextureTiles(ImagePayload* picture);

// The texture in the picture's slot, or null (no tiles, or none made there).
inline IDirect3DTexture9* TileTexture(const ImagePayload* picture, size_t slot) {
  const TextureTiles* tiles = TilesOf(picture);
  return tiles && slot < kMaxTextureSlots ? tiles->slots[slot] : nullptr;
}

// The grid an upload left in a picture (counts bounded to what a plan holds; none without tiles).
TilePlan TilePlanOf(const ImagePayload& picture);

// The hooks through which pictures let go of their tiles.
void InstallRenderHooks();

}  // namespace qv
