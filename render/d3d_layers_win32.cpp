// GPU layer drawing on the Direct3D device (see d3d_layers.h for the model).
//
// A frame: the device check (a reset when the device asks for one or a reset was requested), the
// back buffer cleared, the scene and the layer effect begun, the sampler filters of the settings,
// window 0's layer tree drawn picture by picture and tile by tile, the scene ended and the back
// buffer read back into the read-back target. Each tile is one quad of four vertices drawn from
// the stack; the blend mode chooses the texture-stage and blend states, the mask and second-layer
// passes of the layer effect replace the stages.
//
// E-mote characters draw themselves into their picture's texture through their player before the
// picture is drawn; a device reset takes their players and the driver object down first, and once
// the device is back each E-mote picture makes its player again from its file.
#include <windows.h>

#include <d3d9.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/com_ref.h"
#include "foundation/display_state.h"
#include "foundation/memory.h"
#include "foundation/message_box.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "media/emote_binding.h"
#include "media/emote_player.h"
#include "media/emote_reset.h"
#include "media/emote_view.h"
#include "render/d3d_context.h"
#include "render/d3d_layer_rules.h"
#include "render/d3d_layers.h"
#include "render/d3d_setup_win32.h"
#include "render/d3d_tile_plan.h"
#include "render/d3d_tiles.h"
#include "render/d3d_vertices.h"
#include "render/layer_effect_win32.h"
#include "render/texture_tiles.h"

namespace qv {

namespace {

// What the drawing remembers between frames.
struct D3DLayerState {
  // The read-back target and the client differ in size: the box says so once, not every frame,
  // until the sizes agree again.
  bool size_box_shown = false;
};
D3DLayerState gLayers;

// Draws the picture's character into the picture's first texture before the picture is drawn:
// the texture cleared to neutral grey, the player told its colour, placement and waiting time
// (PrepareEmoteDraw), then drawn; the back buffer is the target again afterwards.
void RenderEmotePlayer(ImagePayload* picture) {
  IDirect3DDevice9* device = gD3D.device;
  IDirect3DTexture9* texture = TileTexture(picture, 0);
  ComRef<IDirect3DSurface9> surface;
  if (texture && SUCCEEDED(texture->GetSurfaceLevel(0, surface.put())) &&
      SUCCEEDED(device->SetRenderTarget(0, surface.get())))
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00808080, 1.0f, 0);
  PrepareEmoteDraw(picture, gD3D.back_buffer_width, gD3D.back_buffer_height);
  SetEmoteDriverTarget(texture);
  DrawEmotePlayer(picture);
  device->SetRenderTarget(0, gD3D.back_buffer);
}
// After a reset the view is that of a 1 x 1 target again; the players came back while their
// pictures were uploaded anew (RemakeEmotePlayer).
void ResumeEmotePlayersAfterReset() { ResetEmoteTransforms(); }

bool TextureBacked(const ImagePayload* picture) {
  return picture && (picture->kind == 1 || picture->kind == 2) && picture->pixels;
}

// A filter choice of the settings (-1 none, 0 point, 1 linear, 2 anisotropic) as a Direct3D
// filter; false for a value that sets nothing.
bool FilterOf(int32_t choice, bool allow_none, DWORD* filter) {
  switch (choice) {
    case -1:
      if (!allow_none) return false;
      *filter = D3DTEXF_NONE;
      return true;
    case 0:
      *filter = D3DTEXF_POINT;
      return true;
    case 1:
      *filter = D3DTEXF_LINEAR;
      return true;
    case 2:
      *filter = D3DTEXF_ANISOTROPIC;
      return true;
    default:
      return false;
  }
}

// The render target cleared, the scene and the effect's frame begun, the layer filters on both
// samplers: what the frame and the screen capture do before they draw. Failures are not reported;
// drawing goes on.
void BeginLayerScene() {
  IDirect3DDevice9* device = gD3D.device;
  ClearRenderTarget();
  device->BeginScene();
  if (gD3D.layer_effect) gD3D.layer_effect->Begin();
  for (DWORD sampler = 0; sampler < 2; ++sampler) {
    DWORD filter;
    if (FilterOf(gSettings.layer_mag_filter, false, &filter))
      device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, filter);
    if (FilterOf(gSettings.layer_min_filter, false, &filter))
      device->SetSamplerState(sampler, D3DSAMP_MINFILTER, filter);
    if (FilterOf(gSettings.layer_mip_filter, true, &filter))
      device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, filter);
  }
}

// One stage's colour or alpha operation with its two arguments.
struct StageOp {
  DWORD op, arg1, arg2;
};
// The stage and blend states of one blend mode, set in this order after the mode's extra set-up:
// stage 0 colour, stage 1 colour, stage 0 alpha, stage 1 alpha, then the blend.
struct BlendStates {
  StageOp colour0, colour1, alpha0, alpha1;
  DWORD source, destination, blend_op;
};

constexpr StageOp kDisable = {D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_CURRENT};
// The colour weighted by its alpha against the texture factor (or stage 1's texture): a
// transparent pixel turns into the colour that leaves the render target as it is.
constexpr StageOp kWeighByAlpha = {D3DTOP_BLENDCURRENTALPHA, D3DTA_CURRENT, D3DTA_TFACTOR};
constexpr StageOp kKeepAlpha = {D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT};
constexpr StageOp kTextureTimesDiffuse = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE};
constexpr StageOp kDiffuseTimesTexture = {D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TEXTURE};

BlendStates StatesOf(uint8_t mode) {
  switch (mode) {
    case 1:  // add
      return {{D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT},
              kDisable,
              kTextureTimesDiffuse,
              kDisable,
              D3DBLEND_SRCALPHA,
              D3DBLEND_ONE,
              D3DBLENDOP_ADD};
    case 2:  // subtract
      return {kDiffuseTimesTexture, kDiffuseTimesTexture, kDiffuseTimesTexture,  kDisable,
              D3DBLEND_SRCALPHA,    D3DBLEND_ONE,         D3DBLENDOP_REVSUBTRACT};
    case 3:  // multiply: transparent turns white
      return {kDiffuseTimesTexture, {D3DTOP_BLENDCURRENTALPHA, D3DTA_CURRENT, D3DTA_TEXTURE},
              kDiffuseTimesTexture, kKeepAlpha,
              D3DBLEND_ZERO,        D3DBLEND_SRCCOLOR,
              D3DBLENDOP_ADD};
    case 5:  // screen: transparent turns black
      return {kTextureTimesDiffuse,  {D3DTOP_BLENDCURRENTALPHA, D3DTA_CURRENT, D3DTA_TEXTURE},
              kTextureTimesDiffuse,  kKeepAlpha,
              D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE,
              D3DBLENDOP_ADD};
    case 6:  // lighten: transparent turns black
      return {kTextureTimesDiffuse, kWeighByAlpha, kTextureTimesDiffuse, kKeepAlpha,
              D3DBLEND_ONE,         D3DBLEND_ONE,  D3DBLENDOP_MAX};
    case 7:  // darken: transparent turns white
      return {kTextureTimesDiffuse, kWeighByAlpha, kTextureTimesDiffuse, kKeepAlpha,
              D3DBLEND_ONE,         D3DBLEND_ONE,  D3DBLENDOP_MIN};
    case 9:  // exclusion: transparent turns black
      return {kTextureTimesDiffuse,  kWeighByAlpha,        kTextureTimesDiffuse, kKeepAlpha,
              D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD};
    default:  // normal
      return {{D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT},
              {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT},
              {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR},
              kDisable,
              D3DBLEND_SRCALPHA,
              D3DBLEND_INVSRCALPHA,
              D3DBLENDOP_ADD};
  }
}

void SetStage(IDirect3DDevice9* device, DWORD stage, bool alpha, const StageOp& op) {
  device->SetTextureStageState(stage, alpha ? D3DTSS_ALPHAOP : D3DTSS_COLOROP, op.op);
  device->SetTextureStageState(stage, alpha ? D3DTSS_ALPHAARG1 : D3DTSS_COLORARG1, op.arg1);
  device->SetTextureStageState(stage, alpha ? D3DTSS_ALPHAARG2 : D3DTSS_COLORARG2, op.arg2);
}

// The states of the blend mode's row. False when a render state is refused (stage states that
// fail are ignored).
bool SetBlendStates(IDirect3DDevice9* device, uint8_t blend_mode, uint32_t opacity_byte) {
  const uint8_t mode = BlendStateMode(blend_mode);
  bool ok = true;
  switch (mode) {
    case 0:
      ok = SUCCEEDED(device->SetRenderState(D3DRS_TEXTUREFACTOR, opacity_byte << 24));
      device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
      break;
    case 3:
      device->SetTexture(1, gD3D.white_texture);
      ok = SUCCEEDED(device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF));
      break;
    case 5:
      device->SetTexture(1, gD3D.black_texture);
      break;
    case 6:
    case 9:
      ok = SUCCEEDED(device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000));
      break;
    case 7:
      ok = SUCCEEDED(device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF));
      break;
    default:
      break;
  }
  if (!ok) return false;
  const BlendStates states = StatesOf(mode);
  SetStage(device, 0, false, states.colour0);
  SetStage(device, 1, false, states.colour1);
  SetStage(device, 0, true, states.alpha0);
  SetStage(device, 1, true, states.alpha1);
  return SUCCEEDED(device->SetRenderState(D3DRS_SRCBLEND, states.source)) &&
         SUCCEEDED(device->SetRenderState(D3DRS_DESTBLEND, states.destination)) &&
         SUCCEEDED(device->SetRenderState(D3DRS_BLENDOP, states.blend_op));
}

// Which pass of the layer effect draws a picture: none (-1), the mask or the second layer.
int ChoosePass(const ImagePayload& picture, const ImagePayload* mask, const ImagePayload* second) {
  if (mask && picture.mask_softness > 0) return static_cast<int>(kMaskPass);
  if (second) return static_cast<int>(kSecondLayerPass);
  return -1;
}

void SetPassParameters(LayerEffect* effect, int pass, const ImagePayload& picture,
                       IDirect3DTexture9* tile, IDirect3DTexture9* other) {
  effect->SetTexture(kLayerTextureParam, tile);
  effect->SetTexture(kSecondTextureParam, other);
  // The unclamped opacity: 256 is fully opaque here.
  effect->SetFloat(kAlphaParam, static_cast<float>(picture.opacity) / 256.0f);
  if (pass == static_cast<int>(kMaskPass)) {
    effect->SetFloat(kFadeParam, MaskFadeValue(picture.mask_opacity, picture.mask_softness));
    effect->SetFloat(kFade2Param, static_cast<float>(picture.mask_softness));
  } else {
    effect->SetFloat(kFadeParam, static_cast<float>(picture.second_layer_fade) / 256.0f);
  }
  effect->CommitChanges();
}

// Draws every tile of the picture. 0, or -1 when a device call failed.
int DrawTiles(IDirect3DDevice9* device, const ImagePayload& picture, const ImagePayload* other,
              int pass, const LayerQuads& quads, uint32_t opacity_byte, uint8_t blend_mode) {
  LayerEffect* effect = pass >= 0 ? gD3D.layer_effect : nullptr;
  const TilePlan& plan = quads.plan;
  for (int32_t row = 0; row < plan.rows; ++row) {
    for (int32_t column = 0; column < plan.columns; ++column) {
      const size_t slot = static_cast<size_t>(row) * plan.columns + column;
      IDirect3DTexture9* tile = TileTexture(&picture, slot);
      // A tile that was never made (a failed upload) is left out, never drawn without texture.
      if (!tile) continue;
      IDirect3DTexture9* other_tile = TileTexture(other, slot);
      LayerVertex vertices[4];
      TileVertices(quads, column, row, vertices);
      if (FAILED(device->SetTexture(2, nullptr)) || FAILED(device->SetTexture(0, tile)) ||
          FAILED(device->SetTexture(1, other_tile)))
        return -1;
      if (!SetBlendStates(device, blend_mode, opacity_byte)) return -1;
      if (effect) SetPassParameters(effect, pass, picture, tile, other_tile);
      if (FAILED(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, kLayerVertexBytes)))
        return -1;
    }
  }
  return 0;
}

// The layer-tree object a mask or second-layer path names: null when the path is empty or names
// nothing; *invalid when the path itself is not valid.
ImagePayload* LayerByPath(const char* path, bool* invalid) {
  if (!path || !path[0]) return nullptr;
  std::string resolved;
  bool failed = false;
  ObjectNode* node = FindLayerObject(path, &resolved, &failed);
  if (failed) *invalid = true;
  return failed ? nullptr : PayloadOf(node);
}

// Uploads one picture again after a reset (its pixels are still in memory; an E-mote picture
// gets its render-target tile back). A fresh upload turns a picture about its middle; the picture
// keeps the centre it had, so that the frame after a reset is the frame before it.
int ReuploadPicture(ImagePayload* picture) {
  const int64_t centre_x = picture->centre_x, centre_y = picture->centre_y;
  const TextureTiles* tiles = TilesOf(picture);
  const int result =
      UploadCgTextures(picture, tiles ? tiles->width_limit : 0, tiles ? tiles->height_limit : 0);
  picture->centre_x = centre_x;
  picture->centre_y = centre_y;
  return result;
}

int ReloadChildren(ObjectNode* node, int mode) {
  for (ObjectNode* child = node->first_child; child; child = child->next_sibling) {
    if (child->first_child && ReloadLayerTree(child, mode) != 0) return -1;
    ImagePayload* picture = PayloadOf(child);
    if (!TextureBacked(picture)) continue;
    if (mode == 1) ReleaseCgTextures(picture);
    if (mode == 2) {
      // An E-mote picture first makes its player again from its file, with its kept states.
      RemakeEmotePlayer(picture);
      if (ReuploadPicture(picture) != 0) return -1;
    }
  }
  return 0;
}

// Every texture-backed picture of the layer tree, not only window 0's: a picture of a sub-window
// or one kept outside the windows (a paste target) holds textures of the device too, and a reset
// that left them would leave textures of a device that no longer exists.
int ReloadAllLayers(int mode) { return ReloadChildren(&gObjects.layers.root, mode); }

void ShowSizeBox(const ImagePayload& target, int32_t client_width, int32_t client_height) {
  if (gLayers.size_box_shown) return;
  gLayers.size_box_shown = true;
  char text[160];
  std::snprintf(text, sizeof text,
                "転送先バッファとオフスクリーンバッファのサイズが異なります。\r\n(%d, %d) --- (%d, "
                "%d)",
                target.width, target.height, client_width, client_height);
  ShowMessageBox("", text, kMbOk);
}

}  // namespace

int RenderFrameD3D() {
  ImagePayload* target = D3DReadBackTarget;
  if (!target || !gD3D.device) return 0;
  IDirect3DDevice9* device = gD3D.device;
  // A device that is lost but not yet ready for a reset is drawn to all the same: its calls fail
  // without effect. QV_TEST_D3D_FAIL's "DeviceLost" stands for a lost device, which Wine never has
  // for a windowed one.
  const HRESULT level =
      D3DStepFails("DeviceLost") ? D3DERR_DEVICENOTRESET : device->TestCooperativeLevel();
  const bool reset = level == D3DERR_DEVICENOTRESET || gD3D.reset_request;
  gD3D.reset_request = 0;
  if (reset) {
    if (gEmote.available) SuspendEmotePlayersForReset();
    if (ResetD3DDevice() != 0) return 0;
    if (gEmote.available) ResumeEmotePlayersAfterReset();
    D3DRedrawRequest = 1;
    ClearRenderTarget();
    device = gD3D.device;
  }

  device->SetRenderTarget(0, gD3D.back_buffer);
  BeginLayerScene();
  const WindowRecord* main_window = gWindowRecords[0];
  if (main_window && main_window->layer_root) DrawLayerTreeD3D(main_window->layer_root);
  EndEffect();
  device->EndScene();

  const int32_t client_width = gDisplay.client_width, client_height = gDisplay.client_height;
  if (target->width == client_width && target->height == client_height) {
    gLayers.size_box_shown = false;
    ReadBackToLayerD3D(gD3D.back_buffer, target->pixels, client_width, client_height);
  } else {
    ShowSizeBox(*target, client_width, client_height);
  }
  return 0;
}

int ResetD3DDevice() {
  ReleaseCaptureTexture();
  ReloadAllLayers(1);
  ReleaseDirect3D();
  if (InitDirect3D() != 0) {
    ReleaseAllDirect3D();
    GpuFallback();
    return -1;
  }
  ReloadAllLayers(2);
  return 0;
}

int ReloadLayerTree(ObjectNode* node, int mode) {
  const ImagePayload* picture = PayloadOf(node);
  if (!picture || !picture->pixels) return 0;
  return ReloadChildren(node, mode);
}

int DrawLayerTreeD3D(ObjectNode* node) {
  const ImagePayload* folder = PayloadOf(node);
  if (!folder || !folder->pixels) return 0;
  for (ObjectNode* child = node->first_child; child; child = child->next_sibling) {
    if (child->first_child) DrawLayerTreeD3D(child);
    ImagePayload* picture = PayloadOf(child);
    if (!picture || picture->kind == 0 || picture->visible != 1 || !picture->pixels) continue;
    if (gEmote.available && picture->kind == 2) RenderEmotePlayer(picture);
    bool invalid = false;
    ImagePayload* mask = LayerByPath(picture->mask_path, &invalid);
    ImagePayload* second = LayerByPath(picture->second_layer, &invalid);
    if (invalid) return -1;
    DrawLayerD3D(picture, mask, second, 1, picture->blend_mode);
  }
  return 0;
}

int DrawLayerD3D(ImagePayload* picture, ImagePayload* mask, ImagePayload* second, int opacity_on,
                 uint8_t blend_mode) {
  IDirect3DDevice9* device = gD3D.device;
  if (!device || !TileTexture(picture, 0)) return 0;
  const uint32_t opacity_byte =
      opacity_on ? static_cast<uint32_t>(std::clamp<int32_t>(picture->opacity, 0, 255)) : 0;
  LayerQuads quads;
  // A placement out of any drawable range (huge positions, zooms or angles) draws nothing.
  if (!PrepareLayerQuads(PlacementOf(*picture), TilePlanOf(*picture),
                         LayerVertexColour(picture->opacity, opacity_on != 0, blend_mode), &quads))
    return 0;
  device->SetPixelShader(nullptr);
  const int pass = ChoosePass(*picture, mask, second);
  LayerEffect* effect = pass >= 0 ? gD3D.layer_effect : nullptr;
  if (effect) effect->BeginPass(static_cast<UINT>(pass));
  const ImagePayload* other = pass == static_cast<int>(kMaskPass)          ? mask
                              : pass == static_cast<int>(kSecondLayerPass) ? second
                                                                           : nullptr;
  const int result = DrawTiles(device, *picture, other, pass, quads, opacity_byte, blend_mode);
  if (effect) effect->EndPass();
  return result;
}

void ReadBackToLayerD3D(IDirect3DSurface9* surface, uint8_t* pixels, int32_t width,
                        int32_t height) {
  IDirect3DSurface9* copy = gD3D.read_back_surface;
  if (!gD3D.device || !surface || !copy || !pixels) return;
  D3DSURFACE_DESC desc;
  if (FAILED(copy->GetDesc(&desc))) return;
  // The surface has the set-up's size; the picture may have grown with the client since.
  const ReadBackArea area = ReadBackOverlap(width, height, static_cast<int32_t>(desc.Width),
                                            static_cast<int32_t>(desc.Height));
  if (area.width == 0 || FAILED(gD3D.device->GetRenderTargetData(surface, copy))) return;
  D3DLOCKED_RECT locked;
  if (FAILED(copy->LockRect(&locked, nullptr, 0))) return;
  const size_t row_bytes = static_cast<size_t>(area.width) * 4;
  for (int32_t row = 0; row < area.height; ++row)
    std::memcpy(pixels + static_cast<size_t>(row) * width * 4,
                static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch,
                row_bytes);
  copy->UnlockRect();
}

void EndEffect() {
  if (gD3D.layer_effect) gD3D.layer_effect->End();
}

int EndSceneChecked() {
  EndEffect();
  if (gD3D.device) gD3D.device->EndScene();
  return 0;
}

int UploadCgTextures(ImagePayload* payload, int32_t tile_width, int32_t tile_height) {
  // Without a device there is nothing to upload into; the picture keeps its pixels.
  if (!gD3D.device) return 0;
  return UploadPictureTiles(gD3D.device, DeviceTileInfo(), payload, tile_width, tile_height);
}

int PasteSpriteD3D(ObjectNode* picture_node, ObjectNode* second_node) {
  ImagePayload* picture = PayloadOf(picture_node);
  ImagePayload* second = PayloadOf(second_node);
  // Only tiles that exist are filled: a second object that was never uploaded has none.
  if (!gD3D.device || !picture || !TileTexture(second, 0)) return 0;
  TextureUploadRequest& request = gTextureUpload;
  request.width = second->width;
  request.height = second->height;
  request.centre_x = second->centre_x;
  request.centre_y = second->centre_y;
  request.tile_width_limit = TilesOf(second)->width_limit;
  request.tile_height_limit = TilesOf(second)->height_limit;
  request.source = picture;
  request.destination = second;
  return TransCgToTexture(gD3D.device, DeviceTileInfo(), 1) == 0 ? 0 : -1;
}

int CaptureScreenD3D(ObjectNode* picture_node, ObjectNode* second_node) {
  ImagePayload* picture = PayloadOf(picture_node);
  ImagePayload* second = PayloadOf(second_node);
  IDirect3DDevice9* device = gD3D.device;
  if (!device || !gD3D.back_buffer || !gD3D.capture_texture || !picture || !second) return 0;
  ComRef<IDirect3DSurface9> surface;
  if (FAILED(gD3D.capture_texture->GetSurfaceLevel(0, surface.put()))) return 0;
  if (FAILED(device->SetRenderTarget(0, surface.get()))) return 0;
  BeginLayerScene();
  DrawLayerD3D(picture, nullptr, nullptr, 1, picture->blend_mode);
  EndSceneChecked();
  // The second object takes the client's size; its old pixels go first, so a buffer that cannot
  // be had leaves it without pixels (after the report) rather than with pixels of another size.
  const int32_t width = gDisplay.client_width, height = gDisplay.client_height;
  FreeMemory(second->pixels);
  second->pixels = AllocCgBuffer(nullptr, width, height, nullptr);
  second->width = width;
  second->height = height;
  MarkLayerDirty(second_node);
  if (second->pixels) ReadBackToLayerD3D(surface.get(), second->pixels, width, height);
  return 0;
}

void ResetD3DLayers() { gLayers = D3DLayerState(); }

}  // namespace qv
