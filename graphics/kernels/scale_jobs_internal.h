// What the scaling jobs' files share: the clipping of a job's column range and the zeroing of the
// columns of its rows outside that range.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "graphics/kernels/row_ops.h"
#include "graphics/worker_pool.h"

namespace qv {

// The job's column range kept inside its output row and the tables.
struct ColumnSpan {
  uint32_t first, end;
};

inline ColumnSpan ClipColumns(const WorkerJob& job, uint32_t width, uint32_t table_limit) {
  const uint32_t end = std::min({job.end_column, width, table_limit});
  return {std::min(job.first_column, end), end};
}

inline void ZeroOutsideColumns(uint8_t* out, ColumnSpan columns, uint32_t width) {
  RowZero(out, static_cast<size_t>(columns.first) * 4);
  RowZero(out + static_cast<size_t>(columns.end) * 4, static_cast<size_t>(width - columns.end) * 4);
}

}  // namespace qv
