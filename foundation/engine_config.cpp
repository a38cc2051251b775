#include "foundation/engine_config.h"

#include <cstdlib>

#include "foundation/byte_reader.h"
#include "foundation/display_sizing.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/memory.h"
#include "foundation/picture_size.h"
#include "foundation/platform.h"
#include "foundation/startup.h"

namespace qv {

EngineConfig gEngineConfig;
CpuFrame gFrame;

namespace {

// The smallest of 256..2048 that holds the size, else 4096.
int32_t RenderTextureSize(int32_t size) {
  for (int32_t edge = 256; edge <= 2048; edge *= 2)
    if (edge >= size) return edge;
  return 4096;
}

}  // namespace

int ParseEngineConfig(const std::vector<uint8_t>& image, int32_t screen_width,
                      int32_t screen_height, EngineConfig* config) {
  // A file too short for its own fields is invalid content, like a size out of range.
  if (image.size() < kEngineConfigHeaderBytes) {
    ReportError(kErrConfigBadValue, true);
    return 1;
  }
  const uint8_t* p = image.data();
  int32_t width = static_cast<int32_t>(LoadU32(p + kConfigClientWidth));
  int32_t height = static_cast<int32_t>(LoadU32(p + kConfigClientHeight));
  if (width == 0 && height == 0) {
    width = screen_width;
    height = screen_height;
  } else if (width < 128 || width > 8192 || height < 16 || height > 8192) {
    ReportError(kErrConfigBadValue, true);
    return 1;
  }
  size_t title_length = LoadU16(p + kConfigTitleLength);
  if (title_length > kMaxTitleBytes || title_length > image.size() - kEngineConfigHeaderBytes) {
    ReportError(kErrConfigTitleTooLong, true);
    return 1;
  }
  int32_t engine_thread = static_cast<int32_t>(LoadU32(p + kConfigEngineThread));
  if (engine_thread != 0 && engine_thread != 1) {
    ReportError(kErrConfigBadValue, true);
    return 1;
  }
  config->client_width = width;
  config->client_height = height;
  config->show_after_first_frame = p[kConfigShowAfterFirstFrame];
  for (size_t i = 0; i < kImageExtOrderBytes; ++i)
    config->image_ext_order[i] = p[kConfigImageExtOrder + i];
  for (size_t i = 0; i < kSoundExtOrderBytes; ++i)
    config->sound_ext_order[i] = p[kConfigSoundExtOrder + i];
  config->engine_thread = static_cast<uint8_t>(engine_thread);
  config->debug_mode = p[kConfigDebugMode];
  config->sound_switch = p[kConfigSoundSwitch];
  config->resizable = p[kConfigResizable];
  config->framed = p[kConfigFramed];
  config->title.assign(reinterpret_cast<const char*>(p + kEngineConfigHeaderBytes), title_length);
  if (config->title.empty()) config->title.assign(1, ' ');  // assign: GCC 12 warns wrongly on = " "
  config->render_texture_width = RenderTextureSize(width);
  config->render_texture_height = RenderTextureSize(height);
  return 0;
}

int LoadEngineConfig() {
  std::vector<uint8_t> image;
  if (LoadDataFile(kEngineConfigFile, &image) != 0) return -1;
  int result =
      ParseEngineConfig(image, gSystemCaps.screen_width, gSystemCaps.screen_height, &gEngineConfig);
  if (result == 0) {
    // A screen saver covers the screen whatever size the game asks for.
    if (gStartup.screen_saver_mode) {
      gEngineConfig.client_width = gSystemCaps.screen_width;
      gEngineConfig.client_height = gSystemCaps.screen_height;
    }
    for (int i = 0; i < 5; ++i) gExtensionOrders.image[i] = gEngineConfig.image_ext_order[i];
    for (int i = 0; i < 2; ++i) gExtensionOrders.sound[i] = gEngineConfig.sound_ext_order[i];
  }
  return result;
}

namespace {

size_t gFrameBufferBytes = 0;  // what the buffer holds, which may exceed the frame's need

// Makes the buffer hold a width x height frame; grow_only keeps a larger buffer as it is.
int ResizeFrameBuffer(int32_t width, int32_t height, bool grow_only) {
  if (!FrameSizeAllowed(width, height)) {
    ErrorBox("", "ＣＧサイズが大きすぎます。X=%d, Y=%d", {width, height});
    ReportError(kErrOutOfMemory, true);
    return -1;
  }
  size_t bytes = CgBufferBytes(width, height);
  if (grow_only && gFrame.buffer && bytes <= gFrameBufferBytes) return 0;
  // Like pictures' pixel buffers, the frame buffer stays outside the allocation-failure hook,
  // which counts records: a test failing the N-th record must not depend on the window's sizing.
  void* buffer = bytes ? std::realloc(gFrame.buffer, bytes) : nullptr;
  if (!buffer) {
    ReportErrorF(kErrFileNoMemory, true, {"FrameBuffer"});
    return -1;
  }
  gFrame.buffer = static_cast<uint8_t*>(buffer);
  gFrameBufferBytes = bytes;
  ++gFrame.reallocations;
  return 0;
}

struct ResizeRequest {
  int32_t width, height;
  bool grow_only;
  int result;
};

int ResizeOnWindowThread(int32_t width, int32_t height, bool grow_only) {
  // The window thread presents from the buffer; it is replaced only there, never under it.
  ResizeRequest request{width, height, grow_only, 0};
  RunOnWindowThread(
      [](void* data) {
        auto* r = static_cast<ResizeRequest*>(data);
        r->result = ResizeFrameBuffer(r->width, r->height, r->grow_only);
      },
      &request);
  return request.result;
}

}  // namespace

int ReallocFrameBuffer() { return ResizeOnWindowThread(gFrame.width, gFrame.height, false); }

int GrowFrameBuffer(int32_t width, int32_t height) {
  return ResizeOnWindowThread(width, height, true);
}

void FreeFrameBuffer() {
  FreeMemory(gFrame.buffer);
  gFrame.buffer = nullptr;
  gFrameBufferBytes = 0;
}

void ResetCpuFrame() {
  FreeFrameBuffer();
  gFrame = CpuFrame();
}

void ResetEngineConfig() { gEngineConfig = EngineConfig(); }

}  // namespace qv
