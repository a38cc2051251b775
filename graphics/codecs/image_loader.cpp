/*
 * Turns a picture name into BGRA pixels in a payload. LoadCg resolves the name, picks a table
 * entry by the locator's type code and runs its decoder, which can read the file through
 * DecodeLocatedFile and get its buffer from SizeCgPicture. Transparent pixels are then made
 * uniform and the pacing clock stamped. The decoder table and the command-name callback are plain
 * globals, so they must be set before the loads that rely on them.
 */
#include "graphics/codecs/image_loader.h"

#include <cstring>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/frame_pacing.h"
#include "graphics/codecs/gif_decoder.h"
#include "graphics/kernels/row_ops.h"

namespace qv {

SaturationRoutine gSaturationRoutine;

// Restoring the pointers does not touch the level, so it is reset by a separate, direct call.
void ResetSaturationRoutine() {
  gSaturationRoutine = SaturationRoutine();
  SetSaturationLevel(kNeutralSaturation);
}

namespace {

struct CgDecoderEntry {
  CgDecoder decode;
  uint32_t failure_error;  // reported here when the decoder fails; 0 = the decoder reports
};

// By FileTypeCode. PSD and PSB are registered by the E-mote binding.
CgDecoderEntry gCgDecoders[] = {
    {nullptr, 0},              // 0 unknown
    {LoadBmp, 0},              // 1 bmp
    {LoadPng, 0},              // 2 png
    {LoadJpeg, kErrJpegLoad},  // 3 jpg
    {LoadGif, kErrGifLoad},    // 4 gif
    {nullptr, 0},              // 5 wav
    {nullptr, 0},              // 6 ogg
    {nullptr, 0},              // 7 psd
    {LoadQcg, 0},              // 8 qcg
    {nullptr, 0},              // 9 psb
};

const char* (*gPictureCommandName)() = nullptr;

}  // namespace

// Replaces the whole entry, so the last registration wins; a type past the table's end is ignored.
void RegisterCgDecoder(uint8_t type, CgDecoder decode, uint32_t failure_error) {
  if (type < std::size(gCgDecoders)) gCgDecoders[type] = {decode, failure_error};
}

void SetPictureCommandName(const char* (*name)()) { gPictureCommandName = name; }

int SizeCgPicture(ImagePayload* payload, int32_t width, int32_t height, const char* file_name) {
  // The sign test comes first because a negative size cast to size_t would become huge.
  if (width > 0 && height > 0 &&
      static_cast<size_t>(width) * static_cast<size_t>(height) > kMaxDecodedPixels) {
    ReportScriptErrorF(100091, true, {file_name});
    return -1;
  }
  // On failure the payload's pointer and size stay as they were.
  uint8_t* pixels = AllocCgBuffer(payload->pixels, width, height, file_name);
  if (!pixels) return -1;
  payload->pixels = pixels;
  payload->width = width;
  payload->height = height;
  return 0;
}

int DecodeLocatedFile(FileLocator* locator, ImagePayload* payload, const std::string& file_name,
                      MemoryDecoder decode) {
  if (ReadLocatedFile(locator, file_name) != 0) return -1;
  int result = decode(locator->data.data(), locator->data.size(), payload, file_name.c_str());
  locator->data = {};
  return result;
}

void FixTransparentPixels(ImagePayload* payload) {
  if (!payload->pixels || payload->width <= 0 || payload->height <= 0) return;
  size_t count = static_cast<size_t>(payload->width) * static_cast<size_t>(payload->height);
  // Every word is stored again, without a branch, so that the loop vectorises.
  uint8_t* pixels = payload->pixels;
  for (size_t i = 0; i < count; ++i) {
    uint32_t pixel;
    std::memcpy(&pixel, pixels + 4 * i, 4);
    // The top byte is alpha: 0x00FF0000 becomes 0x00808080, while 0x01FF0000 is kept.
    pixel = pixel >> 24 ? pixel : kTransparentPixel;
    std::memcpy(pixels + 4 * i, &pixel, 4);
  }
}

void StampLoadTime() { gFramePacing.reference_time = SystemFrameClock().now_ms(); }

int MakeBlankCg(ImagePayload* payload, const std::string& name) {
  payload->has_alpha = 0;
  if (SizeCgPicture(payload, 1, 1, name.c_str()) != 0) return -1;
  // Zeroing gives the pixel alpha 0, so the next call turns it into kTransparentPixel.
  RowZero(payload->pixels, 4);
  FixTransparentPixels(payload);
  StampLoadTime();
  return 0;
}

int LoadCg(ImagePayload* payload, const std::string& name) {
  FileLocator locator;
  std::string file_name;
  int found = ResolveResourceFile(&locator, &file_name, name, kResourcePicture);
  if (found < 0) return -1;
  if (found == 1) return MakeBlankCg(payload, name);
  // Cleared first because a decoder such as DecodeJpeg never sets it.
  payload->has_alpha = 0;

  const CgDecoderEntry* entry =
      locator.type < std::size(gCgDecoders) ? &gCgDecoders[locator.type] : nullptr;
  // An entry with an error but no decoder passes this test and reports its own error below.
  if (!entry || (!entry->decode && !entry->failure_error)) {
    ReportErrorF(kErrUnknownFileType, true,
                 {gPictureCommandName ? gPictureCommandName() : "", file_name.c_str()});
    return -1;
  }
  if (!entry->decode || entry->decode(&locator, payload, file_name) != 0) {
    if (entry->failure_error) ReportError(entry->failure_error, true);
    return -1;
  }
  FixTransparentPixels(payload);
  StampLoadTime();
  return 0;
}

// The stored name is emptied even when the load then fails.
int LoadCgOrBlank(ImagePayload* payload, const std::string& name) {
  payload->file_name[0] = 0;
  return name.empty() ? MakeBlankCg(payload, name) : LoadCg(payload, name);
}

}  // namespace qv
