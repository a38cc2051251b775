/*
 * Blends image layers onto a target in bands of rows, so that several workers can share one image.
 * A single-layer job steps a mask or layer kernel down its rows; a compose job clears its part of
 * the rectangle, then sends a trimmed copy of each overlapping layer record through that same row
 * loop. Bands write the target's pixels in place, so those running at once must not share rows.
 */
#include "graphics/blend_jobs.h"

#include <algorithm>

#include "graphics/image_payload.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/worker_pool.h"

namespace qv {

// Rows count from the top of the overlap, so first_row is added to both target_y and layer_y.
// Offsets are in bytes, four to a pixel.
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
  // A mask kernel takes precedence over layer_kernel and gets the mask's opacity and softness;
  // layer->opacity is not used here.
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

// Clears target columns left..right (inclusive) of row y.
void ClearSpan(ImagePayload* target, int64_t y, int64_t left, int64_t right) {
  // Callers pass empty spans when a layer reaches the clear edge; without this return the width
  // could wrap to a huge size_t.
  if (left > right) return;
  const size_t stride = static_cast<size_t>(target->width) * 4;
  RowOpTable->zero(target->pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(left) * 4,
                   static_cast<size_t>(right - left + 1) * 4);
}

void JobComposeRows(WorkerJob& job) {
  const LayerStack& stack = *job.stack;
  ImagePayload* target = stack.target;
  const int64_t first = job.first_row, end = job.end_row;
  // The first layer's rows that it writes onto the cleared ones itself, first_layer_top ..
  // first_layer_end, and their columns, which need no clearing.
  const bool onto_clear = stack.clear && stack.first_onto_clear && stack.layer_count > 0;
  int64_t first_layer_top = 0, first_layer_end = 0, covered_left = 0, covered_right = -1;
  if (onto_clear) {
    // If the first layer misses this band, top is not below end, so no row matches and each is
    // cleared in full.
    first_layer_top = std::max(first, stack.rows[0].first);
    first_layer_end = std::min(end, stack.rows[0].end);
    covered_left = stack.layers[0].target_x;
    covered_right = covered_left + stack.layers[0].rect_width - 1;
  }
  if (stack.clear) {
    const int64_t bottom = std::min(end - 1, stack.clear_bottom);
    for (int64_t y = std::max(first, stack.clear_top); y <= bottom; ++y) {
      if (y >= first_layer_top && y < first_layer_end) {
        // With columns 0..99 to clear and a layer on 20..49, this clears 0..19 and the next call
        // 50..99.
        ClearSpan(target, y, stack.clear_left, std::min(stack.clear_right, covered_left - 1));
        ClearSpan(target, y, std::max(stack.clear_left, covered_right + 1), stack.clear_right);
      } else {
        ClearSpan(target, y, stack.clear_left, stack.clear_right);
      }
    }
  }
  for (uint32_t i = 0; i < stack.layer_count; ++i) {
    const int64_t from = std::max(first, stack.rows[i].first);
    const int64_t to = std::min(end, stack.rows[i].end);
    if (from >= to) continue;
    // A copy, because other bands read the same shared records.
    WorkerJob band = stack.layers[i];
    const int64_t top = band.target_y;
    // Target rows become overlap rows: band 10..20 and a layer on rows 15..40 with target_y 15
    // give 0..5.
    band.first_row = static_cast<uint32_t>(from - top);
    band.end_row = static_cast<uint32_t>(to - top);
    if (i == 0 && onto_clear) band.layer_kernel = stack.first_onto_clear;
    JobBlendRows(band);
  }
}

void RegisterBlendJobs() {
  // One function serves all four codes, since the job's kernel pointers select the case.
  for (uint32_t code :
       {kJobBlendRows, kJobBlendRowsMask, kJobBlendRowsAlpha, kJobBlendRowsMaskAlpha})
    RegisterWorkerJob(code, JobBlendRows);
  RegisterWorkerJob(kJobComposeRows, JobComposeRows);
}

}  // namespace qv
