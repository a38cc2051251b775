// The Windows side of the Direct3D set-up that the other Direct3D modules and the tests use: the
// libraries loaded at run time, the steps of the set-up that take their inputs explicitly, and
// the layer vertex layout.
#pragma once

#include <windows.h>

#include <d3d9.h>
#include <d3dx9tex.h>

#include <cstdint>

#include "render/d3d_tiles.h"

namespace qv {

// "d3d9.dll" and "d3dx9_43.dll" with the entries the engine calls, loaded at the first set-up and
// kept for the run. A test may put its own factory in place of Direct3DCreate9.
struct Direct3DLibrary {
  HMODULE d3d9 = nullptr;
  HMODULE d3dx9 = nullptr;
  IDirect3D9*(WINAPI* create9)(UINT sdk_version) = nullptr;
  decltype(&D3DXCreateTextureFromFileInMemoryEx) create_texture_from_file_in_memory = nullptr;
  decltype(&D3DXLoadSurfaceFromSurface) load_surface_from_surface = nullptr;
};

extern Direct3DLibrary gD3DLibrary;
// 0 when both libraries and every entry are there; -1 otherwise (nothing is reported).
int LoadDirect3DLibraries();

// The adapter that shows the monitor: the first whose GetAdapterMonitor is that monitor, else 0.
// Display-device numbers and adapter numbers are different lists, so the adapter is matched by
// its monitor, never by its position among the display devices.
UINT AdapterForMonitor(IDirect3D9* d3d, HMONITOR monitor);
// The monitor under the centre of the window's rectangle (null without a window).
HMONITOR MonitorOfWindow(HWND window);
// The wanted layer format when the adapter can make render-target textures of it, else
// A8R8G8B8 (some drivers, Wine's among them, refuse A4R4G4B4 render targets).
D3DFORMAT UsableLayerTextureFormat(IDirect3D9* d3d, UINT adapter, D3DFORMAT wanted);
// Makes gD3D.device on gD3D.d3d for the adapter and window with the behaviour flags of
// DeviceCreationFlags. 0, or -1 after its message (gD3D.d3d is then released and cleared).
int CreateD3DDevice(UINT adapter, HWND window);

// What uploads into texture tiles need of the set-up's device: the layer format, the texture
// limits, the back-buffer size and D3DX's surface loader.
TileDeviceInfo DeviceTileInfo();

// The layer vertex: position x, y, z, rhw (4 floats) at 0, the diffuse colour at 16, and eight
// pairs of texture coordinates at 20, 28 .. 76; 84 bytes.
inline constexpr UINT kLayerVertexBytes = 84;
extern const D3DVERTEXELEMENT9 kLayerVertexElements[11];

}  // namespace qv
