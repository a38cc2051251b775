// GIF pictures: the block loop, every extension, the LZW of every image and the frame records.
// Where giflib (the fuzz build links it when it is installed) reads the input cleanly and the
// decoder met no damaged row, the two must agree on every frame kept: its place and indices.
#include <cstdlib>
#include <cstring>

#include "fuzz/decoder_fuzz.h"
#include "graphics/codecs/gif_decoder.h"
#include "graphics/codecs/gif_frames.h"
#include "graphics/graphics_hooks.h"

#ifdef QV_HAVE_GIFLIB
#include "tests/unit/giflib_reader.h"

namespace {

void CompareWithGiflib(const uint8_t* data, size_t size, const qv::ImagePayload* payload) {
  GifFileType* gif = qv::test::GiflibSlurp(data, size);
  if (!gif) return;
  size_t kept = qv::GifFrameCount(payload);
  if (kept > static_cast<size_t>(gif->ImageCount)) std::abort();
  for (size_t i = 0; i < kept; ++i) {
    const qv::GifFrame& frame = *qv::GifFrameOf(payload, i);
    const GifImageDesc& desc = gif->SavedImages[i].ImageDesc;
    if (frame.left != uint32_t(desc.Left) || frame.top != uint32_t(desc.Top) ||
        frame.width != uint32_t(desc.Width) || frame.height != uint32_t(desc.Height))
      std::abort();
    size_t count = size_t{frame.width} * frame.height;
    if (count && std::memcmp(frame.Indices(), gif->SavedImages[i].RasterBits, count) != 0)
      std::abort();
  }
  int error = 0;
  DGifCloseFile(gif, &error);
}

}  // namespace
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::QuietReports();
  static const bool hooks = (qv::InstallGraphicsHooks(), true);
  (void)hooks;
  qv::ObjectNode node{};
  qv::ImagePayload* payload = qv::NewImagePayload(&node);
  if (payload && qv::DecodeGif(data, size, payload, "fuzz") == 0) {
    qv::FixTransparentPixels(payload);
#ifdef QV_HAVE_GIFLIB
    if (qv::gGifDecoder.damaged_rows == 0) CompareWithGiflib(data, size, payload);
#endif
  }
  qv::FreeImagePayload(payload);
  qv::StopFlag = 0;
  return 0;
}
