// Texture tiles: a picture the GPU draws is a grid of render-target textures in the slots of its
// tiles (render/texture_tiles.h; render/d3d_tile_plan.h says how the grid is cut).
//
// An upload is described by the one TextureUploadRequest and run by TransCgToTexture, which cuts
// the request's size into tiles, makes a texture per tile (keep = 0) or refills the textures the
// destination has (keep = 1), and copies the source's pixels in through a system-memory surface;
// the part of a tile beyond the picture is transparent black. An E-mote picture gets one tile of
// the back-buffer size that its player draws into, and no pixels. Uploads run on the thread that
// runs the frames and never overlap: the request and the upload surface exist once.
#pragma once

#include <cstdint>

#include "graphics/image_payload.h"

struct IDirect3DDevice9;

namespace qv {

struct TextureUploadRequest {
  int32_t width = 0;  // the size to tile
  int32_t height = 0;
  // The transform centre the destination keeps, in hundredths of a pixel as the drawing reads it:
  // a fresh upload turns a picture about its middle; a refill keeps the destination's own.
  int64_t centre_x = 0;
  int64_t centre_y = 0;
  int32_t tile_width_limit = 0;  // 0 = none
  int32_t tile_height_limit = 0;
  const ImagePayload* source = nullptr;  // read at its own size and stride
  ImagePayload* destination = nullptr;
};

extern TextureUploadRequest gTextureUpload;

// What an upload needs to know of the device besides the device itself.
struct TileDeviceInfo {
  uint32_t texture_format = 21;   // D3DFORMAT of layer textures: 21 A8R8G8B8, 26 A4R4G4B4
  int32_t max_texture_width = 0;  // the device's limits, 0 = none
  int32_t max_texture_height = 0;
  int32_t back_buffer_width = 0;  // the size of an E-mote picture's tile
  int32_t back_buffer_height = 0;
  // D3DXLoadSurfaceFromSurface, which converts into 16-bit textures; without it their tiles stay
  // unfilled.
  void* load_surface_from_surface = nullptr;
};

// Runs the request into the destination's tiles. keep = 0 releases its textures and makes new
// ones; keep = 1 refills the textures it has (a slot without one is left alone). 0, or -1 after
// a message box: too many tiles, or a texture that could not be made (the tiles made before it
// stay). The request's size and centre are cleared when it succeeds.
int TransCgToTexture(IDirect3DDevice9* device, const TileDeviceInfo& info, int keep);

// Uploads a picture into new tiles of its own: the request filled from the picture (its size, its
// middle as centre, the given tile limits) and run with keep = 0. 0, or -1 as TransCgToTexture.
int UploadPictureTiles(IDirect3DDevice9* device, const TileDeviceInfo& info, ImagePayload* picture,
                       int32_t tile_width_limit, int32_t tile_height_limit);

// Lets go of the system-memory surface uploads go through; the set-up calls it before it releases
// the device the surface was made on.
void ReleaseTileUploadSurface();

// Releases every texture of the picture's slots and clears them (the tiles themselves stay).
void ReleaseCgTextures(ImagePayload* picture);

}  // namespace qv
