// The portable half of the Direct3D state: the drawing-flag switch, the reset request and the
// choices of the set-up that depend on nothing but numbers (see d3d_context.h).
#include "render/d3d_context.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/message_box.h"
#include "foundation/settings.h"

namespace qv {

D3DContext gD3D;

namespace {

int32_t (*monitor_refresh)() = nullptr;

void PutU16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Stores the low byte first whatever the processor's own order: 0x11223344 goes out as 44 33 22
// 11.
void PutU32(uint8_t* at, uint32_t value) {
  PutU16(at, value);
  PutU16(at + 2, value >> 16);
}

}  // namespace

void ResetD3DContext() { gD3D = D3DContext(); }

void SwitchToProcessorDrawing() {
  gSettings.gpu_layer_drawing = 0;
  gSettings.gpu_mode_selected = 0;
  gSettings.smooth_scaling = 1;
}

void GpuFallback() {
  SwitchToProcessorDrawing();
  ShowMessageBox("", "GPU描画が出来ませんでした。CPU描画に移行します。", kMbOk);
}

void RequestDeviceReset() { gD3D.reset_request = 1; }

void SetMonitorRefresh(int32_t (*refresh)()) { monitor_refresh = refresh; }

void RefreshMonitors() {
  if (monitor_refresh) monitor_refresh();
}

// The list is packed from out[0], so with skip_hardware the mixed flags move to the front and
// out[2] stays unwritten; callers must stop at the returned count.
size_t DeviceCreationFlags(bool skip_hardware, uint32_t out[3]) {
  size_t count = 0;
  if (!skip_hardware) out[count++] = kCreateHardwareVertices;
  out[count++] = kCreateMixedVertices;
  out[count++] = kCreateSoftwareVertices;
  return count;
}

int32_t PixelShaderCode(uint32_t version) {
  const uint32_t major = (version >> 8) & 0xFF;
  const uint32_t minor = version & 0xFF;
  if (major >= 3) return 30;
  if (major == 2) return 20;
  if (major == 1 && minor <= 4) return static_cast<int32_t>(10 + minor);
  return 0;
}

uint32_t WantedLayerTextureFormat(const EngineSettings& settings) {
  return settings.texture_16bit == 1 ? kFormatA4R4G4B4 : kFormatA8R8G8B8;
}

std::vector<uint8_t> MakeBmpInMemory(int32_t width, int32_t height, uint32_t colour) {
  constexpr size_t kHeaderBytes = 54;
  std::vector<uint8_t> bmp;
  // The window sizes that reach here are bounded, but the pixel count is checked all the same: a
  // product that wrapped would give a file shorter than its header says.
  size_t pixel_bytes = 0;
  // The sign test comes first because a negative size cast to size_t would turn huge. The last
  // test keeps header plus pixels within the 32-bit size field written below.
  if (width <= 0 || height <= 0 ||
      __builtin_mul_overflow(static_cast<size_t>(width), static_cast<size_t>(height),
                             &pixel_bytes) ||
      __builtin_mul_overflow(pixel_bytes, size_t{4}, &pixel_bytes) ||
      pixel_bytes > 0xFFFFFFFFu - kHeaderBytes)
    return bmp;
  try {
    // The resize fills with zeros, so header fields not written below are already 0 and a colour
    // of 0 needs no pixel loop.
    bmp.resize(kHeaderBytes + pixel_bytes);
  } catch (const std::bad_alloc&) {
    return {};
  }
  uint8_t* file = bmp.data();
  file[0] = 'B';
  file[1] = 'M';
  PutU32(file + 2, static_cast<uint32_t>(bmp.size()));
  PutU32(file + 10, kHeaderBytes);
  // The info header follows the 14-byte file header; its 40 bytes bring the pixels to offset 54.
  uint8_t* info = file + 14;
  PutU32(info, 40);
  PutU32(info + 4, static_cast<uint32_t>(width));
  PutU32(info + 8, static_cast<uint32_t>(height));
  PutU16(info + 12, 1);
  PutU16(info + 14, 32);
  if (colour != 0) {
    uint8_t pixel[4];
    PutU32(pixel, colour);
    for (uint8_t* at = file + kHeaderBytes; at < file + bmp.size(); at += 4)
      std::memcpy(at, pixel, 4);
  }
  return bmp;
}

bool D3DStepFails(const char* step) {
  const char* list = std::getenv("QV_TEST_D3D_FAIL");
  if (!list || !*list) return false;
  const size_t length = std::strlen(step);
  for (const char* at = list; *at;) {
    const char* end = std::strchr(at, ',');
    const size_t part = end ? static_cast<size_t>(end - at) : std::strlen(at);
    // The lengths must agree too, so that only a whole name matches: an entry DeviceLost does not
    // answer to a step Device, and a space after a comma counts as part of the name.
    if (part == length && std::strncmp(at, step, length) == 0) return true;
    if (!end) break;
    at = end + 1;
  }
  return false;
}

}  // namespace qv
