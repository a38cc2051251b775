// Headless: the E-mote libraries are never there, so the binding stays unavailable.
#include "media/emote_binding.h"

namespace qv {

int LoadEmoteDriver() { return 0; }
int IsEmoteAnimating() { return 0; }
void ReleaseEmotePlayers() {}
void FreeEmoteLibrary() {}

}  // namespace qv
