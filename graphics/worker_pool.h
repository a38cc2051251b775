// The worker threads that run pixel work split by rows.
//
// A dispatcher on the frame thread (the compositor, the frame scalers, the resampler, the QCG
// decoder) fills an array of WorkerJobs, each over its own rows, and hands the array over at once;
// DispatchWorkerJobs returns only when every job is done. The dispatcher runs the jobs from the
// front of the array itself, in order, and each worker that is running takes jobs from the end:
// the dispatcher never waits for a worker that has not yet been scheduled (on a busy machine that
// can take a time slice), only for the jobs workers have taken and are running. Row work is cut
// into several bands per worker, so that a job a worker holds is short and the threads that run
// share what one the system keeps waiting would have done. There is no queue: one dispatch at a
// time, every job writing its own rows, so the jobs need no lock. Before the threads are started
// (tools, tests, a start-up that failed early) the same jobs run one after another on the calling
// thread, with the same results.
//
// A job is a function found by its code in a table that each owner fills at start-up
// (RegisterWorkerJob); a code nothing registered does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kernels/blend_kernels.h"

namespace qv {

struct ImagePayload;
struct LayerStack;
struct QcgInflateJob;

enum WorkerJobCode : uint32_t {
  kJobNone = 0,
  kJobScaleNearest = 11,         // nearest scaling of a band of output rows
  kJobResampleRows = 21,         // bilinear rows with the shared column tables
  kJobResampleBilinear = 41,     // bilinear, two samples per pixel in each direction
  kJobBoxDownscale = 42,         // box downscale (or copy) by a whole factor
  kJobBlendRows = 101,           // blend kernel kind 0: opaque layer
  kJobBlendRowsMask = 102,       // kind 2: opaque layer through a mask
  kJobBlendRowsAlpha = 103,      // kind 1: layer with alpha
  kJobBlendRowsMaskAlpha = 104,  // kind 3: layer with alpha through a mask
  kJobComposeRows = 110,         // a band of a target's rows through a stack of layers
  kJobInflateHalf = 1001,        // one of the two zlib streams of a QCG picture
};

// One worker's share of a dispatch. Each job reads only the fields of its own group.
struct WorkerJob {
  uint32_t index = 0;  // the job's place in its dispatch, set by the dispatch
  uint32_t code = kJobNone;

  // Scaling and resampling (11, 21, 41, 42).
  uint32_t first_row = 0, end_row = 0;        // output rows of the band, end excluded
  uint32_t first_column = 0, end_column = 0;  // output columns written; the others are zeroed
  int32_t source_x = 0;                       // whole pixels (11, 42) or 1/100 pixel (21, 41)
  int32_t source_y = 0;                       // as source_x
  int32_t source_bottom = 0;                  // 1/100 pixel (21, 41)
  uint32_t source_row_pixels = 0;
  uint32_t source_rows = 0;    // (11, 21, 41): a neighbour below the last row is the last row
  uint32_t output_width = 0;   // pixels (11, 42) or 1/100 pixel (21, 41); also the row length
  uint32_t output_height = 0;  // 1/100 pixel (21, 41)
  uint8_t* output = nullptr;
  const uint8_t* source = nullptr;

  // Blending a rectangle of a layer onto its target (101 to 104); first_row and end_row count
  // rows of the rectangle. The kernel is chosen once by the dispatcher.
  uint32_t rect_width = 0;
  uint32_t layer_x = 0, layer_y = 0;    // the rectangle's corner in the layer
  uint32_t target_x = 0, target_y = 0;  // and in the target
  ImagePayload* target = nullptr;
  const ImagePayload* layer = nullptr;
  const uint8_t* mask_pixels = nullptr;
  LayerKernel layer_kernel = nullptr;  // 101, 103
  MaskKernel mask_kernel = nullptr;    // 102, 104

  // Composing target rows first_row .. end_row through a stack of layers (110).
  const LayerStack* stack = nullptr;

  // Inflating one stream of a QCG picture (1001): job 0 takes stream 1, job 1 stream 2; each
  // writes its stream's result into the shared record.
  QcgInflateJob* qcg = nullptr;
};

using WorkerJobFn = void (*)(WorkerJob& job);

inline constexpr int kMaxWorkers = 64;
// Jobs of one dispatch: a dispatcher may cut its rows finer than one band per worker, so that a
// worker the system leaves waiting holds up less of the work.
inline constexpr int kMaxDispatchJobs = 64;
// Job codes the table holds.
inline constexpr int kMaxWorkerJobKinds = 16;
// Bands per worker that a dispatcher of row work cuts: a worker holds one short band at a time,
// and the dispatcher runs every band that no worker has taken.
inline constexpr int kBandsPerWorker = 8;

// Workers a dispatch uses: the started threads, or the configured count before they start.
int WorkerCount();
// The first row of band i of n over rows rows (band i ends where band i + 1 starts). Every row is
// in exactly one band; with fewer rows than workers some bands are empty.
uint32_t BandStart(int i, int n, uint32_t rows);
// The bands to cut `rows` rows into for a dispatch: kBandsPerWorker per worker, at most
// kMaxDispatchJobs, at most one per row, at least one.
int RowBandCount(uint32_t rows);

// Start-up and shutdown steps: the engine's configured count of workers started, and stopped.
// The workers are made by a thread of their own, so that start-up goes on while the system makes
// them (each takes some milliseconds under Wine); a dispatch made before they run, or made by a
// pool where some could not be made, is shared by those running. Always 0.
int StartWorkerThreads();
void JoinWorkerThreads();

// Starts count workers (the engine's configured count from StartWorkerThreads): worker 0 is the
// dispatching thread itself, the others get a thread each. 0, or -1 when a thread cannot be
// started (those started are stopped again).
int StartWorkers(int count);
// Wakes every worker to end and waits for them. Safe when none was started.
void StopWorkers();

// Runs jobs[0..count) (count at most kMaxDispatchJobs), each job's index set to its place, and
// returns when all are done. A single job, and jobs dispatched before the workers start or after
// they stop, run here in order.
void DispatchWorkerJobs(WorkerJob* jobs, int count);

// Splits rows first_row .. first_row + rows into `bands` bands (at most kMaxDispatchJobs), each a
// copy of the model job with its first_row and end_row set, and waits for all of them; a pool of
// one runs a single band over all the rows, so the model's job must give the same rows however
// they are cut.
void DispatchRowBands(const WorkerJob& model, uint32_t first_row, uint32_t rows, int bands);

// Enters the job function for a code (again for a code already there: the new one replaces it).
// Owners call it at start-up, before the workers start. -1 when the table is full.
int RegisterWorkerJob(uint32_t code, WorkerJobFn fn);
// Runs one job on the calling thread (the workers' body; codes it does not know do nothing).
void RunWorkerJob(WorkerJob& job);

// What the dispatches since the workers started did, for tests and benchmarks. Dispatches of one
// job, and those made while no worker thread runs, are not counted.
struct WorkerDispatchCounts {
  uint64_t handed_over = 0;       // dispatches offered to the workers
  uint64_t jobs = 0;              // their jobs
  uint64_t jobs_handed_over = 0;  // of them, those a worker took
  uint64_t stalled = 0;    // dispatches whose dispatcher, its own jobs done, slept for a worker's
  uint64_t waited_ns = 0;  // time the dispatchers waited for workers' jobs, their own done
};
WorkerDispatchCounts DispatchCounts();

// Test hook: the worker count used while no threads run (0 = the configured count).
void SetInlineWorkerCount(int count);
// Stops the workers and switches inline dispatch off.
void ResetWorkerPool();

}  // namespace qv
