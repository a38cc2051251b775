// The table of worker jobs by code. Each job lives with the subsystem whose work it does, and that
// subsystem enters it here at start-up, so the pool knows no job by name.
#include "graphics/worker_pool.h"

namespace qv {

namespace {

struct WorkerJobEntry {
  uint32_t code;
  WorkerJobFn fn;
};

// Filled at start-up before any worker runs, then only read: a handful of codes, searched in order.
struct WorkerJobTable {
  WorkerJobEntry entries[kMaxWorkerJobKinds];
  int count = 0;
} gJobTable;

}  // namespace

int RegisterWorkerJob(uint32_t code, WorkerJobFn fn) {
  for (int i = 0; i < gJobTable.count; ++i) {
    if (gJobTable.entries[i].code == code) {
      gJobTable.entries[i].fn = fn;
      return 0;
    }
  }
  if (gJobTable.count == kMaxWorkerJobKinds) return -1;
  gJobTable.entries[gJobTable.count++] = {code, fn};
  return 0;
}

void RunWorkerJob(WorkerJob& job) {
  for (int i = 0; i < gJobTable.count; ++i) {
    if (gJobTable.entries[i].code == job.code) {
      if (gJobTable.entries[i].fn) gJobTable.entries[i].fn(job);
      return;
    }
  }
  // a code no job answers to does nothing
}

}  // namespace qv
