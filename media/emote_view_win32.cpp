/*
 * Hands three matrices to the Direct3D 9 device held in gEmote, where they stay in force until set
 * again. EmoteViewFor computes them and they are copied over element by element. Without a device,
 * nothing is computed or set.
 */
#include <d3d9.h>

#include "media/emote_binding.h"
#include "media/emote_view.h"

namespace qv {

namespace {

D3DMATRIX ToD3D(const EmoteMatrix& m) {
  D3DMATRIX d;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) d.m[row][column] = m.m[row][column];
  return d;
}

}  // namespace

void SetEmoteTransforms(float width, float height, float x, float y, float angle) {
  auto* device = static_cast<IDirect3DDevice9*>(gEmote.device);
  if (!device) return;
  const EmoteView v = EmoteViewFor(width, height, x, y, angle);
  const D3DMATRIX world = ToD3D(v.world), view = ToD3D(v.view), projection = ToD3D(v.projection);
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetTransform(D3DTS_PROJECTION, &projection);
}

}  // namespace qv
