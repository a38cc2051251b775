// Direct3D set-up, release and the render-target clear (see d3d_context.h for the model).
//
// The set-up runs in a fixed order and the first failing step ends it: the Direct3D object, the
// device (hardware, then mixed, then software vertex processing), the back buffer and the
// read-back surface; the capabilities (once per run); the render states, the capture texture and
// the white and black textures; the vertex declaration; the layer effect. Only the capture
// texture ends the run when it is missing; every other failure leaves the game drawing on the
// processor.
#include "render/d3d_setup_win32.h"
#include "foundation/library_entry_win32.h"

#include <cstring>
#include <vector>

#include "foundation/com_ref.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"
#include "media/emote_player.h"
#include "media/emote_view.h"
#include "render/d3d_context.h"
#include "render/d3d_tiles.h"
#include "render/d3d_vertices.h"
#include "render/layer_effect_win32.h"

namespace qv {

// LoadDirect3DLibraries fills only the fields that are still null, so an entry set beforehand
// stays in place.
Direct3DLibrary gD3DLibrary;

// The last texture pair starts at 76 and takes 8 bytes, which gives 84. This catches a change of
// size only; fields swapped at equal size would pass, so the offsets below must follow LayerVertex
// by hand.
static_assert(sizeof(LayerVertex) == kLayerVertexBytes);
// POSITIONT marks positions that are already in screen space, so Direct3D applies no transform to
// them. Each offset is the one before plus its element's size: 16 bytes of position, 4 of colour
// (16 + 4 = 20), then 8 for each pair. The end marker is the eleventh entry.
const D3DVERTEXELEMENT9 kLayerVertexElements[11] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
    {0, 44, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 3},
    {0, 52, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 4},
    {0, 60, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 5},
    {0, 68, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 6},
    {0, 76, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 7},
    D3DDECL_END(),
};

namespace {

HWND MainWindow() {
  const WindowRecord* record = gWindowRecords[0];
  return record ? static_cast<HWND>(record->handle) : nullptr;
}

// The texture tiles of every texture-backed picture with pixels below the node, a folder's
// subtree before the folder's own picture.
void ReleaseTilesBelow(ObjectNode* node) {
  // The node's own picture is left alone; only its descendants are visited, and the recursion goes
  // as deep as the folders are nested.
  for (ObjectNode* child = node->first_child; child; child = child->next_sibling) {
    if (child->first_child) ReleaseTilesBelow(child);
    ImagePayload* picture = PayloadOf(child);
    if (picture && (picture->kind == 1 || picture->kind == 2) && picture->pixels)
      ReleaseCgTextures(picture);
  }
}

int CreateD3DObjects() {
  RefreshMonitors();
  HWND window = MainWindow();
  const HMONITOR monitor = MonitorOfWindow(window);
  // Without the libraries there is no object either, and the player is told the same.
  const bool loaded = !D3DStepFails("library") && LoadDirect3DLibraries() == 0;
  // A missing library, a missing entry and a null from Direct3DCreate9 all leave gD3D.d3d null, so
  // the one test below covers them.
  if (loaded && !D3DStepFails("Direct3DCreate9")) gD3D.d3d = gD3DLibrary.create9(D3D_SDK_VERSION);
  if (!gD3D.d3d) {
    ErrorBox(nullptr, "[DX]オブジェクトを生成できませんでした。");
    return -1;
  }
  gD3D.adapter = AdapterForMonitor(gD3D.d3d, monitor);
  // This also stores the back-buffer size that the surface and textures made later depend on. It
  // has already shown its message and released the Direct3D object when it fails.
  if (CreateD3DDevice(gD3D.adapter, window) != 0) return -1;
  // GetBackBuffer adds a reference to the surface, which ReleaseDirect3D has to give back before
  // it releases the device.
  if (D3DStepFails("GetBackBuffer") ||
      FAILED(gD3D.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &gD3D.back_buffer))) {
    gD3D.back_buffer = nullptr;
    ErrorBox("エラー", "バックバッファサーフェス取得に失敗しました。");
    return -1;
  }
  // System memory lets the processor read the pixels. The size and format equal the back buffer's,
  // as GetRenderTargetData requires of its destination.
  if (D3DStepFails("CreateOffscreenPlainSurface") ||
      FAILED(gD3D.device->CreateOffscreenPlainSurface(
          gD3D.back_buffer_width, gD3D.back_buffer_height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
          &gD3D.read_back_surface, nullptr))) {
    gD3D.read_back_surface = nullptr;
    ErrorBox("エラー", "オフスクリーンサーフェスを生成できませんでした。");
    return -1;
  }
  return 0;
}

int CheckDeviceCaps() {
  if (gD3D.caps_read) return 0;
  // Set before the query, so while it stays set a later set-up keeps the limits and shader code
  // found the first time and the message is not shown again.
  gD3D.caps_read = true;
  D3DCAPS9 caps;
  // If the query fails, the shader version read below is this zero and not whatever was on the
  // stack.
  std::memset(&caps, 0, sizeof caps);
  // A device that does not answer keeps the default limits and has no pixel shader to offer.
  if (SUCCEEDED(gD3D.device->GetDeviceCaps(&caps))) {
    gD3D.max_texture_width = static_cast<int32_t>(caps.MaxTextureWidth);
    gD3D.max_texture_height = static_cast<int32_t>(caps.MaxTextureHeight);
  }
  // A forced failure poses as a shader 1.4 device and so takes the same path as real old hardware.
  if (D3DStepFails("PixelShader")) caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
  gD3D.pixel_shader_code = PixelShaderCode(caps.PixelShaderVersion);
  if (gD3D.pixel_shader_code >= 20) return 0;
  ErrorBox("環境チェック",
           "ビデオカードにピクセルシェーダ 2.0以降 が実装されていません。\r\n"
           "ビデオカードが推奨スペック(※DirectX9.0 "
           "に対応したAGP/PCI-E接続ビデオカード、もしくはチップセット)を\r\n"
           "満たしていない可能性があります。\r\n\r\n"
           "[ミルテ.exe]を起動して頂き、ゲーム画面の描画方法の項目を【 CPU(バイリニア) "
           "】にセットして\r\n"
           "起動し直していただければ動作いたします。");
  return 1;
}

// A solid texture of the back buffer's size made through a BMP file image, as D3DX reads files.
IDirect3DTexture9* MakeSolidTexture(uint32_t colour, const char* step) {
  // Needs the back-buffer size and gD3D.layer_texture_format to be set already.
  // D3DX_DEFAULT_NONPOW2 keeps the file's own size, so 1280 x 720 stays as it is, where
  // D3DX_DEFAULT would round it up to 2048 x 1024. One mip level is made. An empty BMP gives null,
  // like a failed call.
  const std::vector<uint8_t> bmp =
      MakeBmpInMemory(gD3D.back_buffer_width, gD3D.back_buffer_height, colour);
  IDirect3DTexture9* texture = nullptr;
  if (bmp.empty() || D3DStepFails(step) ||
      FAILED(gD3DLibrary.create_texture_from_file_in_memory(
          gD3D.device, bmp.data(), static_cast<UINT>(bmp.size()), D3DX_DEFAULT_NONPOW2,
          D3DX_DEFAULT_NONPOW2, 1, 0, static_cast<D3DFORMAT>(gD3D.layer_texture_format),
          D3DPOOL_DEFAULT, D3DX_FILTER_BOX, D3DX_FILTER_BOX, 0, nullptr, nullptr, &texture)))
    return nullptr;
  return texture;
}

int InitRenderStates() {
  IDirect3DDevice9* device = gD3D.device;
  // With culling off, a quad whose corners run the other way round, such as a mirrored one, is
  // still drawn.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  // Has no effect while ZENABLE is off. Turning depth testing on without changing this would
  // reject every pixel.
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
  // Has to be settled before the textures below, since the capture, white and black textures are
  // all created in this format.
  gD3D.layer_texture_format = UsableLayerTextureFormat(
      gD3D.d3d, gD3D.adapter, static_cast<D3DFORMAT>(WantedLayerTextureFormat(gSettings)));
  if (D3DStepFails("CaptureTexture") ||
      FAILED(device->CreateTexture(gD3D.back_buffer_width, gD3D.back_buffer_height, 1,
                                   D3DUSAGE_RENDERTARGET,
                                   static_cast<D3DFORMAT>(gD3D.layer_texture_format),
                                   D3DPOOL_DEFAULT, &gD3D.capture_texture, nullptr))) {
    gD3D.capture_texture = nullptr;
    ErrorBox(nullptr, "GetSS テクスチャを生成できませんでした。");
    return -1;
  }
  // Without clamping, filtering at a picture's border would blend in texels from its opposite
  // edge.
  for (DWORD sampler = 0; sampler < 2; ++sampler) {
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  // A missing solid texture is reported and its pointer left null, but the set-up goes on.
  if (gSettings.gpu_layer_drawing) {
    if (!(gD3D.white_texture = MakeSolidTexture(0xFFFFFFFF, "WhiteTexture")))
      ErrorBox("", "WHITETEXBUF ERROR.");
    if (!(gD3D.black_texture = MakeSolidTexture(0xFF000000, "BlackTexture")))
      ErrorBox("", "BLACKTEXBUF ERROR.");
  }
  return 0;
}

int InitVertexDeclaration() {
  if (D3DStepFails("CreateVertexDeclaration") ||
      FAILED(
          gD3D.device->CreateVertexDeclaration(kLayerVertexElements, &gD3D.vertex_declaration))) {
    gD3D.vertex_declaration = nullptr;
    ErrorBox("", "CreateVertexDeclaration エラー.");
    return 1;
  }
  gD3D.device->SetVertexDeclaration(gD3D.vertex_declaration);
  return 0;
}

}  // namespace

int LoadDirect3DLibraries() {
  Direct3DLibrary& lib = gD3DLibrary;
  // Whatever was loaded by an earlier call is kept, so a call after a failure retries only what is
  // still missing.
  if (!lib.d3d9) lib.d3d9 = LoadLibraryA("d3d9.dll");
  if (!lib.d3dx9) lib.d3dx9 = LoadLibraryA("d3dx9_43.dll");
  if (!lib.d3d9 || !lib.d3dx9) return -1;
  if (!lib.create9 && !LookUpEntry(lib.d3d9, "Direct3DCreate9", &lib.create9)) return -1;
  if (!lib.create_texture_from_file_in_memory &&
      !LookUpEntry(lib.d3dx9, "D3DXCreateTextureFromFileInMemoryEx",
                   &lib.create_texture_from_file_in_memory))
    return -1;
  if (!lib.load_surface_from_surface &&
      !LookUpEntry(lib.d3dx9, "D3DXLoadSurfaceFromSurface", &lib.load_surface_from_surface))
    return -1;
  return 0;
}

HMONITOR MonitorOfWindow(HWND window) {
  RECT rect;
  if (!window || !GetWindowRect(window, &rect)) return nullptr;
  // A window from (100, 50) to (900, 650) gives 800 / 2 + 100 = 500 and 600 / 2 + 50 = 350. If
  // that point lies off every screen, the nearest monitor is returned.
  const POINT centre{(rect.right - rect.left) / 2 + rect.left,
                     (rect.bottom - rect.top) / 2 + rect.top};
  return MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST);
}

UINT AdapterForMonitor(IDirect3D9* d3d, HMONITOR monitor) {
  // Adapter 0 is Direct3D's default adapter, so an unknown monitor still leads to a usable number.
  if (!monitor) return 0;
  const UINT count = d3d->GetAdapterCount();
  for (UINT adapter = 0; adapter < count; ++adapter)
    if (d3d->GetAdapterMonitor(adapter) == monitor) return adapter;
  return 0;
}

D3DFORMAT UsableLayerTextureFormat(IDirect3D9* d3d, UINT adapter, D3DFORMAT wanted) {
  // A8R8G8B8 is also the fallback, so asking the adapter could not change the answer.
  if (wanted == D3DFMT_A8R8G8B8) return wanted;
  D3DDISPLAYMODE mode;
  // CheckDeviceFormat judges a format against a display format; X8R8G8B8 is assumed when the
  // current mode cannot be read.
  const D3DFORMAT display =
      SUCCEEDED(d3d->GetAdapterDisplayMode(adapter, &mode)) ? mode.Format : D3DFMT_X8R8G8B8;
  if (SUCCEEDED(d3d->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, display, D3DUSAGE_RENDERTARGET,
                                       D3DRTYPE_TEXTURE, wanted)))
    return wanted;
  return D3DFMT_A8R8G8B8;
}

int CreateD3DDevice(UINT adapter, HWND window) {
  const WindowRecord* record = gWindowRecords[0];
  // Kept in gD3D because the read-back surface, the capture texture and the solid textures are all
  // sized from these values.
  gD3D.back_buffer_width = record ? record->width : 0;
  gD3D.back_buffer_height = record ? record->height : 0;
  D3DPRESENT_PARAMETERS parameters;
  std::memset(&parameters, 0, sizeof parameters);
  parameters.BackBufferWidth = static_cast<UINT>(gD3D.back_buffer_width);
  parameters.BackBufferHeight = static_cast<UINT>(gD3D.back_buffer_height);
  parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
  // Copying leaves the back buffer's contents intact after Present. It allows only one back
  // buffer, and the count left at zero is taken as one.
  parameters.SwapEffect = D3DSWAPEFFECT_COPY;
  parameters.Windowed = TRUE;
  // Present does not wait for the vertical blank.
  parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;

  uint32_t flags[3];
  const size_t attempts = DeviceCreationFlags(gSettings.skip_hardware_vertex == 1, flags);
  // The flags are tried in the order of the array and the first device made wins. A forced failure
  // leaves the loop at once, without trying the remaining flags.
  for (size_t i = 0; i < attempts; ++i) {
    if (D3DStepFails("CreateDevice")) break;
    D3DPRESENT_PARAMETERS attempt = parameters;  // a failed attempt may have written into it
    IDirect3DDevice9* device = nullptr;
    if (SUCCEEDED(
            gD3D.d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, window, flags[i], &attempt, &device)) &&
        device) {
      gD3D.device = device;
      return 0;
    }
  }
  ErrorBox(nullptr, "[Direct3D初期化エラー]Direct3Dの初期化に失敗しました。");
  ReleaseHeld(gD3D.d3d);
  return -1;
}

// Returns 0 once the layer effect is made, 1 when an earlier step or the effect fails, and -1 only
// when the capture texture is missing. Objects made before a result of 1 stay held until
// ReleaseDirect3D; before -1 they are released here.
int InitDirect3D() {
  if (CreateD3DObjects() != 0) return 1;
  if (gEmote.available) {
    // The driver is made for a device whose transforms already show a 1 x 1 target.
    gEmote.device = gD3D.device;
    ResetEmoteTransforms();
    CreateEmoteDriver(gD3D.device);
  }
  if (CheckDeviceCaps() != 0) return 1;
  // Nothing can be captured without its render target: drop the device and end the run.
  if (InitRenderStates() != 0) {
    ReleaseDirect3D();
    return -1;
  }
  InitVertexDeclaration();
  if (CreateDeviceLayerEffect() != 0) return 1;
  return 0;
}

void ReleaseDirect3D() {
  // Tests the same setting that made the solid textures, so it must not change between set-up and
  // release; switched off in between, those textures and the layers' tiles would be skipped.
  if (gSettings.gpu_layer_drawing) {
    ReleaseHeld(gD3D.white_texture);
    ReleaseHeld(gD3D.black_texture);
    const WindowRecord* record = gWindowRecords[0];
    if (record && record->layer_root) ReleaseTilesBelow(record->layer_root);
  }
  ReleaseDeviceLayerEffect();
  ReleaseHeld(gD3D.vertex_declaration);
  ReleaseTileUploadSurface();
  ReleaseHeld(gD3D.back_buffer);
  ReleaseHeld(gD3D.read_back_surface);
  // Comes after the objects made from the device, because a resource still held keeps its device
  // alive. The Direct3D object that made the device goes last.
  ReleaseHeld(gD3D.device);
  ReleaseHeld(gD3D.d3d);
}

void ReleaseCaptureTexture() { ReleaseHeld(gD3D.capture_texture); }

void ReleaseAllDirect3D() {
  DestroyEmoteDriver();  // it draws with the device
  // ReleaseDirect3D does not touch the capture texture, so it has to go first here or it would
  // outlast the release of the device.
  ReleaseCaptureTexture();
  ReleaseDirect3D();
}

int ClearRenderTarget() {
  // Clears the whole target to transparent black. The depth and stencil values are ignored because
  // only D3DCLEAR_TARGET is given.
  if (gD3D.device) gD3D.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
  return 0;
}

int CreateDeviceLayerEffect() {
  if (D3DStepFails("LayerEffect")) {
    ErrorBox("", "[エラー] Shader Init Error.");  // what the effect says when it cannot be made
    return -1;
  }
  gD3D.layer_effect = CreateLayerEffect(gD3D.device);
  return gD3D.layer_effect ? 0 : -1;
}

void ReleaseDeviceLayerEffect() {
  // The effect may be null here, as when the capture texture failed before the effect was made.
  ReleaseLayerEffect(gD3D.layer_effect);
  gD3D.layer_effect = nullptr;
}

// The result is a copy, so it has to be taken after the set-up has chosen the format and sizes,
// and taken again after a new set-up.
TileDeviceInfo DeviceTileInfo() {
  TileDeviceInfo info;
  info.texture_format = gD3D.layer_texture_format;
  info.max_texture_width = gD3D.max_texture_width;
  info.max_texture_height = gD3D.max_texture_height;
  info.back_buffer_width = gD3D.back_buffer_width;
  info.back_buffer_height = gD3D.back_buffer_height;
  info.load_surface_from_surface = reinterpret_cast<void*>(gD3DLibrary.load_surface_from_surface);
  return info;
}

}  // namespace qv
