// Texture tiles on the Direct3D device. Only device methods are called here, so the program needs
// no import of d3d9 or d3dx9: the set-up loads them and hands the device (and, for 16-bit
// textures, D3DX's surface converter) in.
#include <d3d9.h>
#include <d3dx9tex.h>

#include <algorithm>
#include <cstdio>

#include "foundation/com_ref.h"
#include "foundation/message_box.h"
#include "foundation/settings.h"
#include "media/emote_binding.h"
#include "render/d3d_tile_plan.h"
#include "render/d3d_tiles.h"
#include "render/texture_count.h"
#include "render/texture_tiles.h"

namespace qv {

TextureUploadRequest gTextureUpload;

namespace {

// The system-memory surface tiles are filled through: pixels are copied into it and then into the
// texture's level by the device. Making one costs Wine several milliseconds, many times the copy,
// so one is kept for the run and only grows (from 1024 x 1024, and to the largest tile met). It
// belongs to the device it was made on: a new device gets a new one, and ReleaseTileUploadSurface
// lets it go before its device is released.
inline constexpr int32_t kInitialUploadSide = 1024;

struct UploadSurface {
  ComRef<IDirect3DSurface9> surface;
  IDirect3DDevice9* device = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};
UploadSurface gUpload;

using LoadSurfaceFromSurfaceFn = HRESULT(WINAPI*)(IDirect3DSurface9*, const PALETTEENTRY*,
                                                  const RECT*, IDirect3DSurface9*,
                                                  const PALETTEENTRY*, const RECT*, DWORD,
                                                  D3DCOLOR);

// The kept surface, large enough for the tile, or null when none can be made.
IDirect3DSurface9* UploadSurfaceFor(IDirect3DDevice9* device, int32_t width, int32_t height) {
  if (gUpload.surface && gUpload.device == device && gUpload.width >= width &&
      gUpload.height >= height)
    return gUpload.surface.get();
  const int32_t new_width = std::max({width, kInitialUploadSide, gUpload.width});
  const int32_t new_height = std::max({height, kInitialUploadSide, gUpload.height});
  ReleaseTileUploadSurface();
  if (FAILED(device->CreateOffscreenPlainSurface(new_width, new_height, D3DFMT_A8R8G8B8,
                                                 D3DPOOL_SYSTEMMEM, gUpload.surface.put(),
                                                 nullptr))) {
    gUpload.surface.Forget();
    return nullptr;
  }
  gUpload.device = device;
  gUpload.width = new_width;
  gUpload.height = new_height;
  return gUpload.surface.get();
}

// Copies the tile at (x, y) of the request into level 0 of the texture. A surface that cannot be
// had skips the tile; a failed lock leaves it as it was.
void FillTile(IDirect3DDevice9* device, const TileDeviceInfo& info, IDirect3DTexture9* texture,
              int64_t x, int64_t y, int32_t tile_width, int32_t tile_height) {
  const TextureUploadRequest& request = gTextureUpload;
  static const ImagePayload kNoPixels{};
  ComRef<IDirect3DSurface9> level;
  if (FAILED(texture->GetSurfaceLevel(0, level.put()))) return;
  IDirect3DSurface9* system = UploadSurfaceFor(device, tile_width, tile_height);
  if (!system) return;
  // A system-memory surface is not dynamic: a discarding lock is refused by some drivers.
  const RECT tile = {0, 0, tile_width, tile_height};
  D3DLOCKED_RECT locked;
  bool copied = false;
  if (SUCCEEDED(system->LockRect(&locked, &tile, 0))) {
    CopyTilePixels(request.source ? *request.source : kNoPixels, request.width, request.height, x,
                   y, tile_width, tile_height, static_cast<uint8_t*>(locked.pBits),
                   static_cast<size_t>(locked.Pitch));
    copied = SUCCEEDED(system->UnlockRect());
  }
  if (!copied) {
    ShowMessageBox("エラー", "サーフェス転送失敗。", kMbOk);
  } else if (info.texture_format == D3DFMT_A8R8G8B8) {
    const POINT origin = {0, 0};
    device->UpdateSurface(system, &tile, level.get(), &origin);
  } else if (info.load_surface_from_surface) {
    const DWORD filter =
        D3DX_FILTER_BOX | (gSettings.texture_dither == 1 ? D3DX_FILTER_DITHER_DIFFUSION : 0);
    reinterpret_cast<LoadSurfaceFromSurfaceFn>(info.load_surface_from_surface)(
        level.get(), nullptr, nullptr, system, nullptr, &tile, filter, 0);
  }
}

// The grid of the request, or false after its message.
bool PlanRequest(const TileDeviceInfo& info, bool emote, TilePlan* plan) {
  const TextureUploadRequest& request = gTextureUpload;
  int64_t rows_remaining = 0;
  const TilePlanResult result =
      PlanTiles(request.width, request.height,
                {info.max_texture_width, gSettings.tile_max_width, request.tile_width_limit},
                {info.max_texture_height, gSettings.tile_max_height, request.tile_height_limit},
                plan, &rows_remaining);
  char text[160];
  switch (result) {
    case TilePlanResult::kTooManyColumns:
      ShowMessageBox(nullptr, "TXNUM Overflow Error.", kMbOk);
      return false;
    case TilePlanResult::kTooManyRows:
      std::snprintf(text, sizeof text, "TYNUM Overflow Error. SX = %d, SY = %d, mRest = %d",
                    request.width, request.height, static_cast<int>(rows_remaining));
      ShowMessageBox("", text, kMbOk);
      return false;
    case TilePlanResult::kTooManyTiles:
      if (emote) break;
      std::snprintf(text, sizeof text, "TXNUM x TYNUM Overflow Error. SX = %d, SY = %d, Tiles = %d",
                    request.width, request.height, plan->columns * plan->rows);
      ShowMessageBox("", text, kMbOk);
      return false;
    case TilePlanResult::kOk:
      break;
  }
  if (emote) {
    *plan = TilePlan{};
    plan->columns = plan->rows = 1;
    plan->widths[0] = info.back_buffer_width;
    plan->heights[0] = info.back_buffer_height;
  }
  return true;
}

}  // namespace

void ReleaseTileUploadSurface() { gUpload = UploadSurface(); }

void ReleaseCgTextures(ImagePayload* picture) {
  TextureTiles* tiles = TilesOf(picture);
  if (!tiles) return;
  for (IDirect3DTexture9*& slot : tiles->slots) {
    if (slot) {
      ReleaseHeld(slot);
      CountTileReleased();
    }
    slot = nullptr;
  }
}

int TransCgToTexture(IDirect3DDevice9* device, const TileDeviceInfo& info, int keep) {
  TextureUploadRequest& request = gTextureUpload;
  ImagePayload* destination = request.destination;
  if (!device || !destination) return -1;
  TextureTiles* tiles = MakeTextureTiles(destination);
  if (!tiles) return -1;
  if (keep == 0) ReleaseCgTextures(destination);
  const bool emote = gEmote.available && destination->kind == 2;
  TilePlan plan;
  if (!PlanRequest(info, emote, &plan)) return -1;
  tiles->plan = plan;
  int64_t y = 0;
  for (int32_t row = 0; row < plan.rows; ++row) {
    const int32_t tile_height = plan.heights[row];
    int64_t x = 0;
    for (int32_t column = 0; column < plan.columns; ++column) {
      const int32_t tile_width = plan.widths[column];
      IDirect3DTexture9*& slot = tiles->slots[row * plan.columns + column];
      if (keep == 0) {
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(device->CreateTexture(tile_width, tile_height, 1, D3DUSAGE_RENDERTARGET,
                                         static_cast<D3DFORMAT>(info.texture_format),
                                         D3DPOOL_DEFAULT, &texture, nullptr))) {
          ShowMessageBox("",
                         "テクスチャを生成できませんでした。\r\nVRAM容量不足の可能性があります。"
                         "\r\n\r\n※解決方法\r\n一度ゲームを終了してから[ミルテ.exe]を起動して"
                         "頂き、ゲーム画面の描画方法の項目を【 CPU(バイリニア) 】にセットして"
                         "\r\n起動し直していただければ動作いたします。",
                         kMbOk);
          return -1;
        }
        slot = texture;
        CountTileMade();
      }
      // Refilling a picture that has no textures (never uploaded, or released by a reset) has
      // nothing to fill.
      if (slot && !emote) FillTile(device, info, slot, x, y, tile_width, tile_height);
      x += tile_width;
    }
    y += tile_height;
  }
  destination->centre_x = request.centre_x;
  destination->centre_y = request.centre_y;
  destination->width = request.width;
  destination->height = request.height;
  tiles->width_limit = request.tile_width_limit;
  tiles->height_limit = request.tile_height_limit;
  request.width = request.height = 0;
  request.centre_x = request.centre_y = 0;
  return 0;
}

int UploadPictureTiles(IDirect3DDevice9* device, const TileDeviceInfo& info, ImagePayload* picture,
                       int32_t tile_width_limit, int32_t tile_height_limit) {
  TextureUploadRequest& request = gTextureUpload;
  request.width = picture->width;
  request.height = picture->height;
  request.centre_x = int64_t{picture->width} * 50;
  request.centre_y = int64_t{picture->height} * 50;
  request.tile_width_limit = tile_width_limit;
  request.tile_height_limit = tile_height_limit;
  request.source = picture;
  request.destination = picture;
  return TransCgToTexture(device, info, 0);
}

}  // namespace qv
