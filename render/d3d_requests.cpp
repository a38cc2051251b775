/*
 * Holds the renderer's two shared requests and clears them together.
 */
#include "render/d3d_requests.h"

namespace qv {

uint8_t D3DRedrawRequest = 0;
ImagePayload* D3DReadBackTarget = nullptr;

void ResetD3DRequests() {
  D3DRedrawRequest = 0;
  D3DReadBackTarget = nullptr;
}

}  // namespace qv
