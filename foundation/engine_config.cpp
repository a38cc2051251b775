#include "foundation/engine_config.h"

#include <cstdlib>

#include "foundation/error_report.h"
#include "graphics/image_payload.h"

namespace qv {

EngineConfig gEngineConfig;
CpuFrame gFrame;

int AllocFrameBuffer() {
  if (gFrame.width > kMaxImageWidth) {
    ErrorBox("", "ＣＧサイズが大きすぎます。X=%d, Y=%d", {gFrame.width, gFrame.height});
    ReportError(100010, true);
    return -1;
  }
  size_t bytes = CgBufferBytes(gFrame.width, gFrame.height);
  void* buffer = bytes ? std::realloc(gFrame.buffer, bytes) : nullptr;
  if (!buffer) {
    ReportErrorF(104030, true, {"FrameBuffer"});
    return -1;
  }
  gFrame.buffer = static_cast<uint8_t*>(buffer);
  return 0;
}

void FreeFrameBuffer() {
  std::free(gFrame.buffer);
  gFrame.buffer = nullptr;
}

}  // namespace qv
