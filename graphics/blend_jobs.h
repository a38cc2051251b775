// The worker jobs that blend layers onto their target with the layers' kernels.
#pragma once

#include <cstdint>

#include "graphics/kernels/blend_kernels.h"

namespace qv {

struct ImagePayload;
struct WorkerJob;

struct LayerRows {
  int64_t first, end;
};

// Layers blended onto one target, bottom to top, that the compositor hands over in one dispatch:
// each band of target rows first clears its part of the cleared rectangle (when there is one),
// then blends its rows of every layer in order (the first one, where it can, straight onto the
// rows it would have cleared). A row of the target depends on no other row, so the bytes are the
// same however the rows are split.
struct LayerStack {
  ImagePayload* target = nullptr;
  bool clear = false;
  int64_t clear_left = 0, clear_top = 0, clear_right = 0, clear_bottom = 0;  // inclusive
  // One blend record (codes 101 to 104) per layer, rows counted from the top of its overlap.
  const WorkerJob* layers = nullptr;
  uint32_t layer_count = 0;
  // Per layer the target rows it covers, first and end, so that a band passes over the layers
  // outside it without reading their records.
  const LayerRows* rows = nullptr;
  // With a clear, the first layer's kernel onto cleared rows (BlendKernel::onto_clear) when it
  // has one: the rows it covers are then cleared only left and right of it.
  LayerKernel first_onto_clear = nullptr;
};

// Jobs 101 to 104: kernel kinds 0 (opaque), 2 (mask), 1 (alpha) and 3 (mask and alpha).
void JobBlendRows(WorkerJob& job);
// Job 110: target rows first_row .. end_row of job.stack.
void JobComposeRows(WorkerJob& job);
// Enters jobs 101 to 104 and 110 into the worker job table.
void RegisterBlendJobs();

}  // namespace qv
