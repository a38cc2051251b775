// A 1280 x 720 picture into texture tiles of 512 x 256 on Wine's device, in one run: milliseconds
// to upload it into new tiles, to refill the tiles it has, and to read a render target of that
// size back, beside a memcpy of the same bytes and the frame of a 60 Hz game.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "../../tests/win/d3d_test_device.h"
#include "graphics/image_payload.h"
#include "microseconds.h"
#include "render/d3d_tiles.h"

int main() {
  using namespace qv;
  constexpr int kWidth = 1280, kHeight = 720, kRounds = 20;
  test::TestDevice device;
  if (!device.Make(kWidth, kHeight)) {
    std::printf("tile upload: no Direct3D device\n");
    device.Release();
    return 1;
  }
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4), copy(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 5120);
  auto* picture = new ImagePayload{};
  picture->width = kWidth;
  picture->height = kHeight;
  picture->pixels = pixels.data();
  const TileDeviceInfo info;
  bool ok = true;

  const double upload = MillisecondsPer(
      kRounds, [&] { ok &= UploadPictureTiles(device.device, info, picture, 512, 256) == 0; });
  const double refill = MillisecondsPer(kRounds, [&] {
    gTextureUpload = {kWidth, kHeight, 0, 0, 512, 256, picture, picture};
    ok &= TransCgToTexture(device.device, info, 1) == 0;
  });
  // Read-back as the drawing does it: one system-memory surface made at set-up, rows copied out.
  IDirect3DSurface9* back_buffer = nullptr;
  IDirect3DSurface9* read_surface = nullptr;
  device.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer);
  device.device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                             &read_surface, nullptr);
  const double read_back = MillisecondsPer(kRounds, [&] {
    D3DLOCKED_RECT locked;
    if (!back_buffer || !read_surface ||
        FAILED(device.device->GetRenderTargetData(back_buffer, read_surface)) ||
        FAILED(read_surface->LockRect(&locked, nullptr, 0))) {
      ok = false;
      return;
    }
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(&copy[size_t(y) * kWidth * 4],
                  static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, kWidth * 4);
    read_surface->UnlockRect();
  });
  const double memcpy_ms = MillisecondsPer(kRounds * 10, [&] {
    std::memcpy(copy.data(), pixels.data(), pixels.size());
    __asm__ __volatile__("" : : "r"(copy.data()) : "memory");
  });
  std::printf(
      "tile upload 1280x720 (9 tiles of 512x256): %.3f ms new tiles, %.3f ms refill, %.3f ms "
      "read-back of a render target; memcpy %.3f ms; 60 Hz frame 16.7 ms%s\n",
      upload, refill, read_back, memcpy_ms, ok ? "" : " (a step failed)");
  if (read_surface) read_surface->Release();
  if (back_buffer) back_buffer->Release();
  ReleaseCgTextures(picture);
  ReleaseTileUploadSurface();
  delete picture;
  device.Release();
  return ok ? 0 : 1;
}
