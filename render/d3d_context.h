// The one Direct3D state of the program and its set-up.
//
// Direct3D never presents frames: it draws window 0's texture-backed layers into a picture on
// request and serves the Direct3D picture effects. Start-up sets it up last (InitDirect3D) when a
// GPU drawing flag of the settings is on; when that fails the game goes on drawing on the
// processor (GpuFallback), and only a failure that leaves no render target for the screen capture
// ends the run. Everything made here is released at a device reset and at shutdown, each object
// once: a released member is always cleared.
//
// The drawing flags themselves (GPU layer drawing, GPU mode selected, smooth scaling, the layer
// texture format, the tile limits and the sampler filters) are settings (foundation/settings.h);
// this module switches them to processor drawing.
//
// Direct3D and D3DX are loaded at run time, so that a machine without them (or with them
// disabled) still starts the program and falls back. The environment variable QV_TEST_D3D_FAIL
// names set-up steps (separated by commas) that fail as if Direct3D refused them: tests walk every
// fall-back through it, including those a working driver never takes. It can do no more than a
// machine without Direct3D does, so every build honours it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DSurface9;
struct IDirect3DTexture9;
struct IDirect3DVertexDeclaration9;

namespace qv {

class LayerEffect;
struct EngineSettings;

// Texture formats by their Direct3D numbers, for the portable choice of the layer format.
inline constexpr uint32_t kFormatA8R8G8B8 = 21;
inline constexpr uint32_t kFormatA4R4G4B4 = 26;

// The texture size limit until the device's capabilities have been read.
inline constexpr int32_t kUnreadTextureLimit = 256;

// Device behaviour flags: vertex processing by hardware, mixed or software, each with the
// device usable from more than one thread and the caller's floating-point state kept.
inline constexpr uint32_t kCreateHardwareVertices = 0x46;
inline constexpr uint32_t kCreateMixedVertices = 0x86;
inline constexpr uint32_t kCreateSoftwareVertices = 0x26;

struct D3DContext {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  // The main window's picture size at set-up: the back buffer and every target of its size.
  int32_t back_buffer_width = 0;
  int32_t back_buffer_height = 0;
  uint32_t adapter = 0;
  IDirect3DSurface9* back_buffer = nullptr;
  // System-memory copy of the back buffer's size in A8R8G8B8 that receives drawn pictures.
  IDirect3DSurface9* read_back_surface = nullptr;
  // Render target of the back buffer's size for the screen capture; released by the device
  // reset and at shutdown, not by ReleaseDirect3D.
  IDirect3DTexture9* capture_texture = nullptr;
  // Opaque white and black textures of the back buffer's size, only while GPU layer drawing.
  IDirect3DTexture9* white_texture = nullptr;
  IDirect3DTexture9* black_texture = nullptr;
  LayerEffect* layer_effect = nullptr;
  IDirect3DVertexDeclaration9* vertex_declaration = nullptr;
  // The format of layer textures, the capture texture and the white and black textures.
  uint32_t layer_texture_format = kFormatA8R8G8B8;
  // The capabilities are read at the first set-up of the run; later set-ups keep them.
  bool caps_read = false;
  int32_t pixel_shader_code = 0;  // 30, 20, 14 .. 10, or 0 (see PixelShaderCode)
  int32_t max_texture_width = kUnreadTextureLimit;
  int32_t max_texture_height = kUnreadTextureLimit;
  // Set by window size and display-mode changes; the next drawing resets the device.
  uint8_t reset_request = 0;
};

extern D3DContext gD3D;
// Forgets every member without releasing anything (tests, after the objects are gone).
void ResetD3DContext();

// Sets Direct3D up. 0 ready; 1 when Direct3D cannot be used (the caller falls back to processor
// drawing); -1 when the capture texture cannot be made (the run ends). Every failure shows its
// message; what was made before the failing step stays until ReleaseDirect3D.
int InitDirect3D();
// Processor drawing from now on, with the message that says so. Releases nothing.
void GpuFallback();
// GpuFallback's flag changes without its message (a set-up that ends the run).
void SwitchToProcessorDrawing();
// Releases, each when present: while GPU layer drawing the white and black textures and the
// texture tiles of window 0's pictures, then the layer effect and the vertex declaration, then
// the back buffer, the read-back surface, the device and the Direct3D object.
void ReleaseDirect3D();
// The E-mote driver made for the device and the capture texture, then everything of
// ReleaseDirect3D: a set-up that fell back, and shutdown.
void ReleaseAllDirect3D();
void ReleaseCaptureTexture();
// Clears the device's current render target to transparent black. Always 0.
int ClearRenderTarget();
// Asks for a device reset before the next Direct3D drawing.
void RequestDeviceReset();

// The layer effect of the device (made after the vertex declaration; 0, or -1 after its message)
// and its release.
int CreateDeviceLayerEffect();
void ReleaseDeviceLayerEffect();

// The shell's part of choosing the adapter: re-reads the monitor table and sets the screen size
// from the main window's monitor. Installed once by the engine's start; without it the monitors
// are left as they are.
void SetMonitorRefresh(int32_t (*refresh)());
void RefreshMonitors();

// The behaviour flags tried in order (each only after the one before failed); the hardware
// attempt is left out when the settings skip hardware vertex processing. Returns the count.
size_t DeviceCreationFlags(bool skip_hardware, uint32_t out[3]);
// A pixel shader version (0xFFFFmmnn) as 30 (3.0 and above), 20 (2.x), 14, 13, 12, 11, 10, or 0.
int32_t PixelShaderCode(uint32_t version);
// The layer texture format the settings ask for: A4R4G4B4 for 16-bit textures, else A8R8G8B8.
uint32_t WantedLayerTextureFormat(const EngineSettings& settings);
// A BMP file image of width x height 32-bit pixels all of the colour (bottom-up, as the format
// has it). Empty when the size is not positive or the buffer cannot be had.
std::vector<uint8_t> MakeBmpInMemory(int32_t width, int32_t height, uint32_t colour);
// True when QV_TEST_D3D_FAIL names the step.
bool D3DStepFails(const char* step);

}  // namespace qv
