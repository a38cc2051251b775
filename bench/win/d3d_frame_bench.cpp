// One frame of GPU layer drawing on Wine's Direct3D beside the processor's frame of the same scene:
// the compositor benchmark's typical 1280 x 720 scene (an opaque background, three sprites with
// alpha, a translucent message window) drawn by RenderFrameD3D (device check, drawing, read-back
// into the target picture) and composed whole by the compositor on the frame thread alone.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/engine_reset.h"
#include "app/world.h"
#include "bench/noise_picture.h"
#include "foundation/display_state.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/blend_jobs.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/row_ops.h"
#include "microseconds.h"
#include "render/d3d_context.h"
#include "render/d3d_layers.h"

namespace {

using namespace qv;

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int kRounds = 30;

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
      AddNoisePicture("W0/bg", 1, kWidth, kHeight, 0, 0, false),
      AddNoisePicture("W0/a", 2, 256, 320, 100, 150, true),
      AddNoisePicture("W0/b", 3, 256, 320, 500, 120, true),
      AddNoisePicture("W0/c", 4, 256, 320, 900, 160, true),
      AddNoisePicture("W0/window", 5, 1200, 200, 40, 500, true),
  };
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
