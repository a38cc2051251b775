// A windowed Direct3D 9 device on a hidden window of its own, for the tests and benchmarks that
// need Wine's real device. d3d9 is loaded as the engine loads it, so these programs import nothing
// of Direct3D.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qv::test {

struct TestDevice {
  HMODULE library = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  HWND window = nullptr;

  // False when any step fails (what was made is released by Release).
  bool Make(int width, int height) {
    library = LoadLibraryA("d3d9.dll");
    using CreateFn = IDirect3D9*(WINAPI*)(UINT);
    auto create =
        library ? reinterpret_cast<CreateFn>(GetProcAddress(library, "Direct3DCreate9")) : nullptr;
    d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (!d3d) return false;
    window = CreateWindowExA(0, "STATIC", "d3d test", WS_POPUP, 0, 0, width, height, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    D3DPRESENT_PARAMETERS present{};
    present.BackBufferWidth = width;
    present.BackBufferHeight = height;
    present.BackBufferFormat = D3DFMT_A8R8G8B8;
    present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    present.hDeviceWindow = window;
    present.Windowed = TRUE;
    return d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device) == D3D_OK;
  }
  void Release() {
    if (device) device->Release();
    if (d3d) d3d->Release();
    if (window) DestroyWindow(window);
    *this = TestDevice{};
  }

  // The pixels of a render-target surface, through a system-memory copy; empty when a step fails.
  std::vector<uint32_t> ReadSurface(IDirect3DSurface9* surface, int width, int height) const {
    std::vector<uint32_t> pixels;
    IDirect3DSurface9* copy = nullptr;
    D3DLOCKED_RECT locked;
    if (device->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                            &copy, nullptr) == D3D_OK &&
        device->GetRenderTargetData(surface, copy) == D3D_OK &&
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      pixels.resize(size_t(width) * height);
      for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[size_t(y) * width],
                    static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                    size_t(width) * 4);
      copy->UnlockRect();
    }
    if (copy) copy->Release();
    return pixels;
  }
};

}  // namespace qv::test
