#include "media/emote_state.h"

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "graphics/picture/cg_filters.h"
#include "media/emote_player.h"

namespace qv {

const EmoteState kDefaultEmoteState = {
    .player = 0,
    .param1 = 1.0f,
    .param2 = 1.0f,
    .param3 = 1.0f,
    .option = 1,
    .saved_variables = nullptr,
    .main_timeline = nullptr,
    .blend_timeline = nullptr,
    .blend_ratio = 0.0f,
    .origin_x = 0,
    .origin_y = 0,
    .saturation = 128,
    .colour = 0x808080,
};

namespace {

void FreeEmoteState(ImagePayload* picture) {
  EmoteState* state = picture->emote;
  if (!state) return;
  FreeMemory(state->saved_variables);
  FreeMemory(state->main_timeline);
  FreeMemory(state->blend_timeline);
  FreeMemory(state);
  picture->emote = nullptr;
}

// A copy takes the look of its source, the neutral one from a source without state; a picture
// without state already has the neutral look, so only a look to set makes one.
void CopyEmoteLook(ImagePayload* to, const ImagePayload& from) {
  const EmoteState& look = EmoteStateOf(&from);
  if (!to->emote && !from.emote) return;
  EmoteState* state = MakeEmoteState(to);
  if (!state) return;
  state->origin_x = look.origin_x;
  state->origin_y = look.origin_y;
  state->saturation = look.saturation;
  state->colour = look.colour;
}

}  // namespace

EmoteState* MakeEmoteState(ImagePayload* picture) {
  if (picture->emote) return picture->emote;
  picture->emote = AllocRecord<EmoteState>();
  if (!picture->emote) {
    ReportError(kErrOutOfMemory, true);
    return nullptr;
  }
  *picture->emote = kDefaultEmoteState;
  return picture->emote;
}

void InstallMediaHooks() {
  AttachmentHooks hooks;
  hooks.release = ReleaseEmoteOfPayload;
  hooks.free = FreeEmoteState;
  hooks.copy_properties = CopyEmoteLook;
  SetAttachmentHooks(PictureAttachment::kEmoteState, hooks);
  SetEmoteHandover(HandOverEmote);
}

}  // namespace qv
