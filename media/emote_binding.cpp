#include "media/emote_binding.h"

namespace qv {

// The binding's state is the core's, so that portable code (the PSB loader) can ask whether
// E-mote is there; only the Windows layer loads the library and fills it.
EmoteBinding gEmote;

void ResetEmoteBinding() { gEmote = EmoteBinding(); }

}  // namespace qv
