#include "graphics/blend_jobs.h"

#include <algorithm>

#include "graphics/image_payload.h"
#include "graphics/row_ops.h"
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

void JobComposeRows(WorkerJob& job) {
  const LayerStack& stack = *job.stack;
  ImagePayload* target = stack.target;
  const int64_t first = job.first_row, end = job.end_row;
  if (stack.clear) {
    const size_t stride = static_cast<size_t>(target->width) * 4;
    const size_t bytes = static_cast<size_t>(stack.clear_right - stack.clear_left + 1) * 4;
    const int64_t bottom = std::min(end - 1, stack.clear_bottom);
    for (int64_t y = std::max(first, stack.clear_top); y <= bottom; ++y)
      RowOpTable->zero(target->pixels + static_cast<size_t>(y) * stride +
                           static_cast<size_t>(stack.clear_left) * 4,
                       bytes);
  }
  for (uint32_t i = 0; i < stack.layer_count; ++i) {
    const int64_t from = std::max(first, stack.rows[i].first);
    const int64_t to = std::min(end, stack.rows[i].end);
    if (from >= to) continue;
    WorkerJob band = stack.layers[i];
    const int64_t top = band.target_y;
    band.first_row = static_cast<uint32_t>(from - top);
    band.end_row = static_cast<uint32_t>(to - top);
    JobBlendRows(band);
  }
}

void RegisterBlendJobs() {
  for (uint32_t code :
       {kJobBlendRows, kJobBlendRowsMask, kJobBlendRowsAlpha, kJobBlendRowsMaskAlpha})
    RegisterWorkerJob(code, JobBlendRows);
  RegisterWorkerJob(kJobComposeRows, JobComposeRows);
}

}  // namespace qv
