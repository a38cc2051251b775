// Direct3D drawing of the layer tree (GPU layer drawing) and the Direct3D picture operations.
//
// While GPU layer drawing is on, the texture-backed pictures of window 0 are drawn by Direct3D into
// the back buffer on request, and the drawn frame is read back into one picture (the read-back
// target the picture set command names), which the processor compositor then composes like any
// other. Each picture is drawn tile by tile with its opacity, blend mode, mask transition or second
// layer, zoom and turn. A device that was lost, or whose reset was asked for, is made again before
// the next drawing with every texture-backed picture uploaded anew; when that fails the game draws
// on the processor for the rest of the run and nothing calls Direct3D again.
//
// Without a device (headless, or after a fall-back) every verb here does nothing.
#pragma once

#include <cstdint>

struct IDirect3DSurface9;

namespace qv {

struct ImagePayload;
struct ObjectNode;

// The device check (and reset), the drawing of window 0's layer tree and the read-back into the
// read-back target. Always 0; nothing happens without a target or a device.
int RenderFrameD3D();
// Makes the device again and uploads the texture-backed pictures of every window anew. 0, or -1
// when Direct3D could not be made again (processor drawing from then on, with its message).
int ResetD3DDevice();
// Over the pictures below node (a folder's subtree before the folder's own picture), for
// texture-backed pictures with pixels: mode 1 releases their tiles, mode 2 makes an E-mote
// picture's player again from its file (RemakeEmotePlayer) and uploads them again with their own
// tile limits. 0, or -1 when an upload failed (the walk ends there).
int ReloadLayerTree(ObjectNode* node, int mode);
// Draws the subtree below node into the current render target, in sibling order. 0, or -1 when a
// mask or second-layer path is not a valid path (the walk ends there).
int DrawLayerTreeD3D(ObjectNode* node);
// Draws one picture: with mask and a softness above 0 through the mask pass, else with second
// through the second-layer pass, else by the blend mode's texture stages. 0, or -1 when a device
// call failed (the rest of the picture is not drawn).
int DrawLayerD3D(ImagePayload* picture, ImagePayload* mask, ImagePayload* second, int opacity_on,
                 uint8_t blend_mode);
// Copies the part of the render target that both it and the picture cover into the picture's
// pixels (width x height); rows and columns beyond the surface keep theirs. Failures copy nothing.
void ReadBackToLayerD3D(IDirect3DSurface9* surface, uint8_t* pixels, int32_t width, int32_t height);
// Ends the layer effect's frame when there is an effect.
void EndEffect();
// EndEffect, then the end of the device's scene. Always 0.
int EndSceneChecked();

// Uploads a picture as textures in tiles of at most the given size. 0, or -1 after reporting.
int UploadCgTextures(ImagePayload* payload, int32_t tile_width, int32_t tile_height);
// Loads the picture's pixels into the second object's texture tiles (clipped to the picture, the
// rest transparent). 0, or -1 when the upload failed; nothing happens without a device or when the
// second object has no tiles to fill.
int PasteSpriteD3D(ObjectNode* picture, ObjectNode* second);
// Draws the picture through Direct3D and reads the drawn frame back into the second object, which
// takes the main window's client size; without a device it does nothing. Always 0.
int CaptureScreenD3D(ObjectNode* picture, ObjectNode* second);

// Forgets what the drawing remembers between frames (tests and the engine's reset).
void ResetD3DLayers();

}  // namespace qv
