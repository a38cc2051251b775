#include "media/emote_reset.h"

#include <string>

#include "graphics/codecs/image_loader.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"
#include "media/emote_controls.h"
#include "media/emote_player.h"
#include "media/emote_state.h"

namespace qv {

void SuspendEmotePlayersForReset() {
  SaveEmoteStates();
  for (ImagePayload*& slot : gEmote.slots) {
    if (!slot) continue;
    ImagePayload* picture = slot;
    slot = nullptr;
    DeleteEmotePlayer(picture);
  }
  DestroyEmoteDriver();
}

void RemakeEmotePlayer(ImagePayload* picture) {
  if (!picture || !picture->file_name || !picture->file_name[0]) return;
  // The picture loads its file as any picture does, from a blank name; the PSB load keeps the
  // name again.
  const std::string name = picture->file_name;
  picture->file_name[0] = '\0';
  LoadCg(picture, name);
  const EmoteState& state = EmoteStateOf(picture);
  SetEmoteParam1(picture, state.param1);
  SetEmoteParam2(picture, state.param2);
  SetEmoteParam3(picture, state.param3);
  SetEmoteOption(picture, state.option);
  RestoreEmoteStates();
}

}  // namespace qv
