// What the image commands and the compositor ask of the Direct3D renderer, which looks at these
// when it draws its next frame.
#pragma once

#include <cstdint>

namespace qv {

struct ImagePayload;

// Set by every visible change of a layer: the renderer draws its frame again.
extern uint8_t D3DRedrawRequest;
// The picture the renderer's frame is read back into; null for none.
extern ImagePayload* D3DReadBackTarget;

void ResetD3DRequests();

}  // namespace qv
