// Our own count of the texture tiles pictures hold on the Direct3D device: made by uploads,
// released with their pictures, by a device reset and at shutdown. With the headless log on, the
// count at the end of the run goes to the log as a `textures` record, so a test sees that a game
// which made and deleted many pictures gave their video memory back.
#pragma once

#include <cstdint>

namespace qv {

struct TextureCount {
  int64_t live = 0;  // tiles that exist now
  int64_t most = 0;  // the most that existed at once
};

extern TextureCount gTextureCount;

void CountTileMade();
void CountTileReleased();
// `textures	live=N	most=M`, when the log is on and the run made any tile.
void LogTextureCount();
void ResetTextureCount();

}  // namespace qv
