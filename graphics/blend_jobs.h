// The worker jobs that blend a band of rows of a layer onto its target with the layer's kernel.
#pragma once

namespace qv {

struct WorkerJob;

// Jobs 101 to 104: kernel kinds 0 (opaque), 2 (mask), 1 (alpha) and 3 (mask and alpha).
void JobBlendRows(WorkerJob& job);

}  // namespace qv
