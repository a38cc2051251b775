// One frame of GPU layer drawing on Wine's Direct3D beside the processor's frame of the same scene:
// the compositor benchmark's typical 1280 x 720 scene (an opaque background, three sprites with
// alpha, a translucent message window) drawn by RenderFrameD3D (device check, drawing, read-back
// into the target picture) and composed whole by the compositor on the frame thread alone.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/engine_reset.h"
#include "app/world.h"
#include "foundation/display_state.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/blend_jobs.h"
#include "graphics/blend_kernels.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/row_ops.h"
#include "microseconds.h"
#include "render/d3d_context.h"
#include "render/d3d_layers.h"

namespace {

using namespace qv;

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int kRounds = 30;

ImagePayload* AddPicture(const std::string& path, int64_t key, int32_t width, int32_t height,
                         int64_t x, int64_t y) {
  ObjectNode* node = CreateObjectNode(&gObjects.layers.root, path, false, key);
  ImagePayload* image = NewImagePayload(node);
  image->pixels = AllocCgBuffer(nullptr, width, height, nullptr);
  image->width = width;
  image->height = height;
  image->x = x;
  image->y = y;
  image->subpixel_x = x * 100;
  image->subpixel_y = y * 100;
  image->has_alpha = 1;
  uint32_t seed = static_cast<uint32_t>(key) * 2654435761u;
  for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image->pixels[i] = static_cast<uint8_t>(seed >> 24);
  }
  return image;
}

}  // namespace

int main() {
  ResetEngineState();
  SetupRowOpTable();
  RegisterBlendKernels();
  RegisterBlendJobs();
  CreateSystemObjects(kWidth, kHeight);
  HWND window = MakeBenchMainWindow("d3d frame bench");
  WindowRecord* record = window ? gWindowRecords[0] : nullptr;
  if (!record) {
    std::printf("d3d frame: no main window\n");
    return 1;
  }
  record->width = kWidth;
  record->height = kHeight;
  record->shown = 1;
  record->layer_root = FindObjectByPath(&gObjects.layers.root, "W0", FindMode::kFolder);
  gDisplay.client_width = kWidth;
  gDisplay.client_height = kHeight;
  gSettings.gpu_layer_drawing = 1;
  gSettings.tile_max_width = 512;
  gSettings.tile_max_height = 256;
  if (InitDirect3D() != 0) {
    std::printf("d3d frame: no Direct3D device\n");
    return 1;
  }
  ImagePayload* layers[] = {
      AddPicture("W0/bg", 1, kWidth, kHeight, 0, 0),  AddPicture("W0/a", 2, 256, 320, 100, 150),
      AddPicture("W0/b", 3, 256, 320, 500, 120),      AddPicture("W0/c", 4, 256, 320, 900, 160),
      AddPicture("W0/window", 5, 1200, 200, 40, 500),
  };
  layers[0]->has_alpha = 0;
  ImagePayload target{};
  target.width = kWidth;
  target.height = kHeight;
  target.pixels = AllocCgBuffer(nullptr, kWidth, kHeight, nullptr);
  D3DReadBackTarget = &target;

  bool ok = true;
  for (ImagePayload* layer : layers) {
    layer->kind = 1;
    ok &= UploadCgTextures(layer, 512, 256) == 0;
  }
  RenderFrameD3D();  // the first frame makes what the driver makes lazily
  const double gpu = MillisecondsPer(kRounds, [] { RenderFrameD3D(); });

  for (ImagePayload* layer : layers) layer->kind = 0;
  ObjectNode* root_node = record->layer_root;
  auto* root = PayloadOf(root_node);
  auto compose = [&] {
    root->has_dirty = 1;
    root->needs_redraw = 1;
    root->dirty_left = root->dirty_top = 0;
    root->dirty_right = kWidth - 1;
    root->dirty_bottom = kHeight - 1;
    ok &= ComposeLayerTree(root_node, 0, 0) == 0;
  };
  compose();
  const double cpu = MillisecondsPer(kRounds, compose);

  std::printf(
      "d3d frame 1280x720 (typical scene, 5 layers): RenderFrameD3D %.3f ms, processor frame "
      "%.3f ms (frame thread alone), ratio %.2f; 60 Hz frame 16.7 ms%s\n",
      gpu, cpu, cpu > 0 ? gpu / cpu : 0.0, ok ? "" : " (a step failed)");
  D3DReadBackTarget = nullptr;
  std::free(target.pixels);
  ReleaseAllDirect3D();
  DestroyWindow(window);
  return ok ? 0 : 1;
}
