/*
 * Keeps the current number of texture tiles and its peak in one global for the log.
 */
#include "render/texture_count.h"

#include <algorithm>

#include "foundation/headless_log.h"

namespace qv {

TextureCount gTextureCount;

void CountTileMade() {
  ++gTextureCount.live;
  gTextureCount.most = std::max(gTextureCount.most, gTextureCount.live);
}

void CountTileReleased() { --gTextureCount.live; }

void LogTextureCount() {
  // Testing the peak, not the live count, keeps the record for runs that released every tile.
  if (gTextureCount.most == 0 || !HeadlessLogEnabled()) return;
  HeadlessLogRecord("textures", {{"live", gTextureCount.live}, {"most", gTextureCount.most}});
}

void ResetTextureCount() { gTextureCount = TextureCount(); }

}  // namespace qv
