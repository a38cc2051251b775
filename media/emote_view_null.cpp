// Headless: there is no Direct3D device to set transforms on.
#include "media/emote_view.h"

namespace qv {

void SetEmoteTransforms(float, float, float, float, float) {}

}  // namespace qv
