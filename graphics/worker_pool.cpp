#include "graphics/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>  // also its clocks: <chrono> itself holds text the game's code page lacks
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/platform.h"
#include "foundation/startup.h"

namespace qv {

namespace {

// The pool's state. A dispatch publishes its job array by moving `claim` to a new generation
// (upper 32 bits) with the jobs nobody has taken yet: from `front` (bits 16..31) to `end` (bits
// 0..15, excluded). The dispatcher takes jobs from the front, in order, and the workers from the
// end, each by a compare-and-swap that only succeeds while the generation is still the one it
// read: a worker that wakes late never takes a job of a dispatch that has ended, nor reads its
// array, since a dispatch ends only after every one of its jobs was taken and finished. Threads
// that find nothing to do sleep on `wake`; the dispatcher, once no job is left to take, waits on
// `finished` for the jobs that workers took.
struct WorkerPool {
  std::vector<std::thread> threads;  // workers 1..n-1; worker 0 is the dispatching thread
  // The thread that starts the workers at engine start-up; `threads` is its own until it is
  // joined.
  std::thread* starter = nullptr;
  int started = 0;  // the workers asked for, the dispatcher included
  int inline_count = 0;
  uint32_t generation = 0;  // the dispatcher's own count of dispatches
  WorkerDispatchCounts counts;

  std::atomic<uint64_t> claim{0};
  std::atomic<WorkerJob*> jobs{nullptr};
  std::atomic<uint32_t> count{0};  // jobs of the current dispatch
  std::atomic<uint32_t> done{0};   // of them, those finished
  std::atomic<bool> quit{false};

  // The sleepers count and the dispatcher's waiting flag are raised under the lock before the
  // sleeper checks its condition; the other side changes the condition before it reads them, so
  // either the sleeper sees the change or the other side sees the sleeper and wakes it.
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable finished;
  std::atomic<int> sleepers{0};
  std::atomic<bool> dispatcher_waiting{false};
};

WorkerPool gPool;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A worker waits for the next dispatch awake for about a fifth of a millisecond before it sleeps,
// so that dispatches in quick succession (the layers of one frame, frames that follow at once) find
// it awake: waking a sleeper costs more. Awake it spins only briefly, then yields between looks:
// on an idle machine a yield returns at once, but on a busy one it leaves the processor to the
// threads that have work (the dispatcher among them).
constexpr int kSpinsBeforeYield = 500;
constexpr int kSpinsBetweenYields = 50;
constexpr int kYieldsAwake = 100;

// The dispatcher, its jobs done, spins for the jobs that workers are running as long as it would
// take to run this many of its own: a worker that has its processor ends its job by then. Past
// that it sleeps, which also frees its processor for a worker that lost its own.
constexpr int kWaitJobs = 2;
constexpr int64_t kMinSpinNs = 20000;

inline void Pause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until the condition holds or the spin count is over; true when it holds.
template <typename Condition>
bool SpinUntil(int spins, Condition condition) {
  for (int i = 0; i < spins; ++i) {
    if (condition()) return true;
    Pause();
  }
  return condition();
}

uint32_t GenerationOf(uint64_t claim) { return static_cast<uint32_t>(claim >> 32); }
uint32_t FrontOf(uint64_t claim) { return static_cast<uint32_t>(claim >> 16) & 0xFFFF; }
uint32_t EndOf(uint64_t claim) { return static_cast<uint32_t>(claim) & 0xFFFF; }
static_assert(kMaxDispatchJobs <= 0xFFFF, "a dispatch's job count fits its 16 bits of the claim");

int ClampWorkers(int count) { return count < 1 ? 1 : (count > kMaxWorkers ? kMaxWorkers : count); }

// Takes the next job of dispatch `generation` from the front (the dispatcher) or the end (a
// worker); -1 when none is left or the dispatch has ended.
int TakeJob(uint32_t generation, bool from_front) {
  uint64_t claim = gPool.claim.load(std::memory_order_acquire);
  for (;;) {
    if (GenerationOf(claim) != generation) return -1;
    const uint32_t front = FrontOf(claim), end = EndOf(claim);
    if (front >= end) return -1;
    const uint64_t taken = from_front ? claim + (uint64_t{1} << 16) : claim - 1;
    if (gPool.claim.compare_exchange_weak(claim, taken, std::memory_order_acq_rel,
                                          std::memory_order_acquire))
      return static_cast<int>(from_front ? front : end - 1);
  }
}

// Runs a job taken from the current dispatch and counts it done. A stopping run skips the work
// but still counts the job, so a dispatch made after a fatal error returns. The dispatch cannot
// end before the job is counted, so its array and count are still the ones it was taken from.
void RunTakenJob(int index) {
  WorkerJob& job = gPool.jobs.load(std::memory_order_relaxed)[index];
  const uint32_t count = gPool.count.load(std::memory_order_relaxed);
  if (!StopRequested()) RunWorkerJob(job);
  if (gPool.done.fetch_add(1, std::memory_order_seq_cst) + 1 == count &&
      gPool.dispatcher_waiting.load(std::memory_order_seq_cst)) {
    { std::lock_guard<std::mutex> hold(gPool.lock); }
    gPool.finished.notify_one();
  }
}

void WorkerMain(int index) {
  SetThreadIdealProcessorHint(index);
  uint32_t seen = GenerationOf(gPool.claim.load(std::memory_order_acquire));
  auto ready = [&seen] {
    return GenerationOf(gPool.claim.load(std::memory_order_seq_cst)) != seen ||
           gPool.quit.load(std::memory_order_acquire);
  };
  for (;;) {
    bool awake = SpinUntil(kSpinsBeforeYield, ready);
    for (int i = 0; i < kYieldsAwake && !awake; ++i) {
      std::this_thread::yield();
      awake = SpinUntil(kSpinsBetweenYields, ready);
    }
    if (!awake) {
      std::unique_lock<std::mutex> hold(gPool.lock);
      gPool.sleepers.fetch_add(1, std::memory_order_seq_cst);
      gPool.wake.wait(hold, ready);
      gPool.sleepers.fetch_sub(1, std::memory_order_relaxed);
    }
    if (gPool.quit.load(std::memory_order_acquire)) break;
    seen = GenerationOf(gPool.claim.load(std::memory_order_acquire));
    for (int index; (index = TakeJob(seen, false)) >= 0;) RunTakenJob(index);
  }
}

}  // namespace

int WorkerCount() {
  if (gPool.started > 0) return gPool.started;
  return ClampWorkers(gPool.inline_count > 0 ? gPool.inline_count : gSystemCaps.worker_count);
}

int RowBandCount(uint32_t rows) {
  const int64_t bands = std::min<int64_t>(
      {int64_t{WorkerCount()} * kBandsPerWorker, int64_t{kMaxDispatchJobs}, int64_t{rows}});
  return bands < 1 ? 1 : static_cast<int>(bands);
}

uint32_t BandStart(int i, int n, uint32_t rows) {
  return static_cast<uint32_t>(static_cast<uint64_t>(i) * rows / static_cast<uint64_t>(n));
}

void SetInlineWorkerCount(int count) { gPool.inline_count = count; }

WorkerDispatchCounts DispatchCounts() { return gPool.counts; }

void ResetWorkerPool() {
  StopWorkers();
  gPool.inline_count = 0;
  gPool.counts = WorkerDispatchCounts();
}

namespace {

void PrepareStart(int count) {
  StopWorkers();
  gPool.quit.store(false, std::memory_order_release);
  gPool.counts = WorkerDispatchCounts();
  gPool.started = count;
}

}  // namespace

int StartWorkers(int count) {
  count = ClampWorkers(count);
  PrepareStart(count);
  for (int i = 1; i < count; ++i) {
    try {
      gPool.threads.emplace_back(WorkerMain, i);
    } catch (...) {
      StopWorkers();
      return -1;
    }
  }
  return 0;
}

void StopWorkers() {
  if (gPool.starter) {
    gPool.starter->join();
    delete gPool.starter;
    gPool.starter = nullptr;
  }
  {
    std::lock_guard<std::mutex> hold(gPool.lock);
    gPool.quit.store(true, std::memory_order_release);
  }
  gPool.wake.notify_all();
  for (std::thread& thread : gPool.threads)
    if (thread.joinable()) thread.join();
  gPool.threads.clear();
  gPool.started = 0;
}

int StartWorkerThreads() {
  const int count = ClampWorkers(gSystemCaps.worker_count);
  PrepareStart(count);
  try {
    gPool.starter = new std::thread([count] {
      for (int i = 1; i < count; ++i) {
        try {
          gPool.threads.emplace_back(WorkerMain, i);
        } catch (...) {
          return;  // the pool works on with the workers that started
        }
      }
    });
  } catch (...) {
    gPool.starter = nullptr;
    return StartWorkers(count);
  }
  return 0;
}
void JoinWorkerThreads() { StopWorkers(); }

namespace {

// Offers jobs[0..count) to the workers, runs from the front every job no worker has taken, and
// waits for those that workers took.
void HandOver(WorkerJob* jobs, int count) {
  WorkerDispatchCounts& counts = gPool.counts;
  ++counts.handed_over;
  counts.jobs += static_cast<uint64_t>(count);
  const uint32_t generation = ++gPool.generation;
  const uint32_t total = static_cast<uint32_t>(count);
  gPool.jobs.store(jobs, std::memory_order_relaxed);
  gPool.count.store(total, std::memory_order_relaxed);
  gPool.done.store(0, std::memory_order_relaxed);
  gPool.claim.store(static_cast<uint64_t>(generation) << 32 | total, std::memory_order_seq_cst);
  if (gPool.sleepers.load(std::memory_order_seq_cst) > 0) {
    { std::lock_guard<std::mutex> hold(gPool.lock); }
    gPool.wake.notify_all();
  }
  const int64_t start = NowNs();
  int ran = 0;
  for (int index; (index = TakeJob(generation, true)) >= 0; ++ran) RunTakenJob(index);
  counts.jobs_handed_over += total - static_cast<uint32_t>(ran);
  auto all_done = [total] { return gPool.done.load(std::memory_order_seq_cst) == total; };
  if (all_done()) return;
  const int64_t now = NowNs();
  const int64_t per_job = ran > 0 ? (now - start) / ran : 0;
  const int64_t spin_end = now + std::max(kMinSpinNs, kWaitJobs * per_job);
  bool finished;
  while (!(finished = SpinUntil(64, all_done)))
    if (NowNs() > spin_end) break;
  if (!finished) {
    ++counts.stalled;
    std::unique_lock<std::mutex> hold(gPool.lock);
    gPool.dispatcher_waiting.store(true, std::memory_order_seq_cst);
    gPool.finished.wait(hold, all_done);
    gPool.dispatcher_waiting.store(false, std::memory_order_relaxed);
  }
  counts.waited_ns += static_cast<uint64_t>(NowNs() - now);
}

}  // namespace

void DispatchWorkerJobs(WorkerJob* jobs, int count) {
  for (int i = 0; i < count; ++i) jobs[i].index = static_cast<uint32_t>(i);
  // One job gains nothing from another thread: it runs here, without the hand-over.
  if (gPool.started <= 1 || count <= 1) {
    for (int i = 0; i < count; ++i) RunWorkerJob(jobs[i]);
    return;
  }
  HandOver(jobs, count);
}

void DispatchRowBands(const WorkerJob& model, uint32_t first_row, uint32_t rows, int bands) {
  if (bands < 1) bands = 1;
  if (bands > kMaxDispatchJobs) bands = kMaxDispatchJobs;
  // A pool of one runs them as one band; before the threads start the bands run here one after
  // another, as they are cut.
  if (gPool.started == 1) bands = 1;
  WorkerJob jobs[kMaxDispatchJobs];
  for (int i = 0; i < bands; ++i) {
    jobs[i] = model;
    jobs[i].first_row = first_row + BandStart(i, bands, rows);
    jobs[i].end_row = first_row + BandStart(i + 1, bands, rows);
  }
  DispatchWorkerJobs(jobs, bands);
}

}  // namespace qv
