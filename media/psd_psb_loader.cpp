// Layered files. PSD pictures are recognised and refused. PSB files are E-mote motion data: the
// picture becomes a 2 x 2 transparent placeholder, and, when the E-mote library is there, an
// E-mote layer whose player the library draws; the file name is kept so that the player can be
// made again after the Direct3D device was reset.
#include <cstring>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/sjis_text.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/kernels/row_ops.h"
#include "media/emote_binding.h"
#include "media/emote_player.h"
#include "media/emote_state.h"
#include "media/psd_psb_loader.h"

namespace qv {

namespace {

// What the library calls with a model's pixels: the blend module's saturation routine, when
// installed. The fixed-width length is the library's side of the call.
void SaturatePixels(uint8_t* pixels, uint32_t length) {
  if (gSaturationRoutine.adjust_span) gSaturationRoutine.adjust_span(pixels, length);
}

}  // namespace

int LoadPsd(FileLocator* locator, ImagePayload* payload, const std::string& file_name) {
  if (ReadLocatedFile(locator, file_name) != 0) return -1;
  locator->data = {};
  ReportScriptErrorF(kErrPsdNotShown, true, {file_name.c_str()});
  return -1;
}

int LoadPsb(FileLocator* locator, ImagePayload* payload, const std::string& file_name) {
  if (SizeCgPicture(payload, 2, 2, file_name.c_str()) != 0) return -1;
  RowZero(payload->pixels, 2 * 2 * 4);
  payload->has_alpha = 1;
  // Without a driver (no device, or processor drawing took over) no player can be made: the
  // picture stays the placeholder.
  if (!gEmote.available || !gEmote.driver) return 0;

  DeleteEmotePlayer(payload);
  // The library takes the size as a 32-bit word; a larger file cannot be handed over.
  if (ReadLocatedFile(locator, file_name) != 0 ||
      static_cast<uint64_t>(locator->data.size()) >> 32 != 0) {
    locator->data = {};
    ErrorBox("", "[Load_PSB] Load Error.");
    return -1;
  }
  payload->kind = 2;
  CopySjisField(payload->file_name, kImageTextBytes, file_name);

  if (gSaturationRoutine.set_level)
    gSaturationRoutine.set_level(static_cast<int32_t>(EmoteStateOf(payload).saturation));
  auto size = static_cast<uint32_t>(locator->data.size());
  PrepareEmoteData(locator->data.data(), size, SaturatePixels);
  int created = CreateEmotePlayer(payload, locator->data.data(), size);
  locator->data = {};
  if (created != 0) {
    ErrorBox("", "E-mote 読込に失敗しました. = %s", {file_name.c_str()});
    return -1;
  }
  NotifyPsbPlayer(EmotePlayerOf(payload));
  return 0;
}

void RegisterPsdPsbDecoders() {
  RegisterCgDecoder(7, LoadPsd, 0);
  RegisterCgDecoder(9, LoadPsb, 0);
}

}  // namespace qv
