#include "graphics/blend_jobs.h"

#include "graphics/image_payload.h"
#include "graphics/worker_pool.h"

namespace qv {

void JobBlendRows(WorkerJob& job) {
  const ImagePayload* layer = job.layer;
  ImagePayload* target = job.target;
  const size_t target_stride = static_cast<size_t>(target->width) * 4;
  const size_t layer_stride = static_cast<size_t>(layer->width) * 4;
  const size_t len = static_cast<size_t>(job.rect_width) * 4;
  uint8_t* dst = target->pixels +
                 (static_cast<size_t>(job.target_y) + job.first_row) * target_stride +
                 static_cast<size_t>(job.target_x) * 4;
  const size_t layer_offset = (static_cast<size_t>(job.layer_y) + job.first_row) * layer_stride +
                              static_cast<size_t>(job.layer_x) * 4;
  const uint8_t* src = layer->pixels + layer_offset;
  if (job.mask_kernel) {
    // The mask has the layer's size; its rows are read where the layer's are.
    const uint8_t* mask = job.mask_pixels + layer_offset;
    for (uint32_t r = job.first_row; r < job.end_row; ++r) {
      job.mask_kernel(dst, src, mask, layer->mask_opacity, layer->mask_softness, len);
      dst += target_stride;
      src += layer_stride;
      mask += layer_stride;
    }
    return;
  }
  for (uint32_t r = job.first_row; r < job.end_row; ++r) {
    job.layer_kernel(dst, src, layer->opacity, len);
    dst += target_stride;
    src += layer_stride;
  }
}

}  // namespace qv
