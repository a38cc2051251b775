#include "graphics/blend_jobs.h"

#include "graphics/blend_kernels.h"
#include "graphics/image_payload.h"
#include "graphics/worker_pool.h"

namespace qv {

void JobBlendRows(WorkerJob& job) {
  const ImagePayload* layer = job.layer;
  ImagePayload* target = job.target;
  const bool masked = job.code == kJobBlendRowsMask || job.code == kJobBlendRowsMaskAlpha;
  const bool alpha = job.code == kJobBlendRowsAlpha || job.code == kJobBlendRowsMaskAlpha;
  const int kind = BlendKernelKind(alpha, masked);
  const size_t target_stride = static_cast<size_t>(target->width) * 4;
  const size_t layer_stride = static_cast<size_t>(layer->width) * 4;
  const size_t len = static_cast<size_t>(job.rect_width) * 4;
  uint8_t* dst = target->pixels +
                 (static_cast<size_t>(job.target_y) + job.band_first) * target_stride +
                 static_cast<size_t>(job.target_x) * 4;
  const size_t layer_offset = (static_cast<size_t>(job.layer_y) + job.band_first) * layer_stride +
                              static_cast<size_t>(job.layer_x) * 4;
  const uint8_t* src = layer->pixels + layer_offset;
  if (masked) {
    // The mask has the layer's size; its rows are read where the layer's are.
    const uint8_t* mask = job.mask_pixels + layer_offset;
    const int variant = kind == 3 ? 0 : (layer->opacity >= 256 ? 1 : 0);
    const MaskKernel kernel = BlendKernelTable[kind][layer->blend_mode][variant].masked;
    for (uint32_t r = job.band_first; r < job.band_end; ++r) {
      kernel(dst, src, mask, layer->mask_opacity, layer->mask_softness, len);
      dst += target_stride;
      src += layer_stride;
      mask += layer_stride;
    }
    return;
  }
  for (uint32_t r = job.band_first; r < job.band_end; ++r) {
    // The opacity is read for every row.
    const int32_t opacity = layer->opacity;
    const LayerKernel kernel =
        BlendKernelTable[kind][layer->blend_mode][opacity >= 256 ? 1 : 0].layer;
    kernel(dst, src, opacity, len);
    dst += target_stride;
    src += layer_stride;
  }
}

}  // namespace qv
