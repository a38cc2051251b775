/*
 * Ties a picture's tile record to the picture: the record is allocated on demand, and two
 * installed hooks let go of the textures and of the record separately.
 */
#include "render/texture_tiles.h"

#include <algorithm>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "render/d3d_tiles.h"

namespace qv {

namespace {

void FreeTextureTiles(ImagePayload* picture) {
  // Frees the record alone, without releasing textures still in its slots, so the release hook has
  // to run first.
  FreeMemory(picture->tiles);
  picture->tiles = nullptr;
}

void ReleaseTextureTiles(ImagePayload* picture) {
  if (picture->tiles) ReleaseCgTextures(picture);
}

}  // namespace

TextureTiles* MakeTextureTiles(ImagePayload* picture) {
  if (!picture->tiles) picture->tiles = AllocRecord<TextureTiles>();
  if (!picture->tiles) ReportError(kErrOutOfMemory, true);
  return picture->tiles;
}

TilePlan TilePlanOf(const ImagePayload& picture) {
  TilePlan plan;
  if (const TextureTiles* tiles = picture.tiles) {
    // The counts are clamped in this copy; the stored plan stays as it is.
    plan = tiles->plan;
    plan.columns = std::clamp<int32_t>(plan.columns, 0, kMaxTileCount);
    plan.rows = std::clamp<int32_t>(plan.rows, 0, kMaxTileCount);
  }
  return plan;
}

void InstallRenderHooks() {
  AttachmentHooks hooks;
  hooks.release = ReleaseTextureTiles;
  hooks.free = FreeTextureTiles;
  SetAttachmentHooks(PictureAttachment::kTextureTiles, hooks);
}

}  // namespace qv
