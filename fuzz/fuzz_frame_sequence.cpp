// Frame-sequence files: the input is a whole file, loaded into a picture as the frame-sequence
// command loads it (the layout checks, then the descrambling in place), then frames are shown
// through the one decompressor the run keeps, so that a frame libjpeg refuses must leave it ready
// for the next one, and for the next input.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "foundation/engine_state.h"
#include "foundation/object_tree.h"
#include "fuzz/fuzz_support.h"
#include "graphics/codecs/frame_sequence.h"
#include "graphics/graphics_hooks.h"

namespace {

// Frames may share their data, so a small input can list many; the first ones and the clamped
// numbers beyond both ends are enough to reach every path.
constexpr int32_t kFramesShown = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::QuietReports();
  static const bool hooks = (qv::InstallGraphicsHooks(), true);
  (void)hooks;
  qv::fuzz::WriteScratchFile("input.qfs",
                             std::string_view(reinterpret_cast<const char*>(data), size));
  qv::ObjectNode node{};
  qv::ImagePayload* payload = qv::NewImagePayload(&node);
  if (payload && qv::LoadFrameSequence(&node, "input.qfs") == 0) {
    const auto count = static_cast<int64_t>(qv::FrameSequenceOf(payload)->frame_count);
    const int32_t shown = static_cast<int32_t>(std::min<int64_t>(count, kFramesShown));
    for (int32_t frame = -1; frame <= shown; ++frame) {
      qv::ShowSequenceFrame(&node, frame);
      qv::StopFlag = 0;
    }
    qv::ShowSequenceFrame(&node, INT32_MAX);
  }
  qv::FreeImagePayload(payload);
  qv::StopFlag = 0;
  return 0;
}
