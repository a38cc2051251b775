#include "graphics/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/platform.h"
#include "foundation/startup.h"

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace qv {

namespace {

// Whether to hand jobs over at all. A hand-over gains a little on most frames (the jobs run side
// by side), but on a busy machine a worker that took a job may lose its processor for a whole
// time slice, and the frame then waits milliseconds: one such stall costs what dozens of gains
// save. So the dispatcher keeps recent figures of both, and hands over only while the expected
// gain stays above the expected stall. Otherwise it runs dispatches alone and tries a hand-over
// again after 1, 2, 4, .. up to 256 of them (a few seconds of frames), so that a machine that
// stays busy sees rare tries, and one that is idle again gets its workers back soon.
struct HandOverPolicy {
  double stall_rate = 0;  // share of recent hand-overs that took longer than alone
  double gain = 0;        // recent mean of the ticks a winning hand-over saved
  double loss = 0;        // recent mean of the ticks a stall cost
  int alone_left = 0;     // dispatches to run alone before the next try
  int try_shift = 0;
};

// The pool's state. A dispatch publishes its job array by moving `claim` to a new generation
// (upper 32 bits) with its job count (bits 16..31) and the next job to take at 0 (bits 0..15).
// Every thread that runs jobs, the dispatcher included, takes the next job by a compare-and-swap
// that only succeeds while the generation is still the one it read, so a worker that wakes late
// never takes a job of a dispatch that has ended, nor reads its array: a dispatch ends only after
// every one of its jobs was taken and finished. The count travels in the same word as the
// generation: read from a field of its own, a late worker could pair the ended dispatch's claim
// with the next dispatch's count and take a job that is not there. Threads that find nothing to do
// sleep on `wake`; the dispatcher, once no job is left to take, waits on `finished` for the jobs
// that others took.
struct WorkerPool {
  std::vector<std::thread> threads;  // workers 1..n-1; worker 0 is the dispatching thread
  // The thread that starts the workers at engine start-up; `threads` is its own until it is
  // joined.
  std::thread* starter = nullptr;
  int started = 0;  // the workers asked for, the dispatcher included
  int inline_count = 0;
  uint32_t generation = 0;  // the dispatcher's own count of dispatches
  HandOverPolicy policy;

  std::atomic<uint64_t> claim{0};
  std::atomic<WorkerJob*> jobs{nullptr};
  std::atomic<uint32_t> done{0};  // jobs of the current dispatch finished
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

// A worker spins for the next dispatch for about a fifth of a millisecond before it sleeps, so
// that dispatches in quick succession (the layers of one frame, frames that follow at once) find
// it awake. Waking a sleeper costs more than the spin: on a busy machine the woken thread can take
// the dispatcher's own processor, and the dispatcher then waits a time slice for it back. A
// dispatch never waits for a worker that still sleeps. The dispatcher spins for jobs that workers
// are running.
constexpr int kWorkerSpins = 6000;
constexpr int kDispatcherSpins = 4000;

inline void Pause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until the condition holds or the spin time is over; true when it holds.
template <typename Condition>
bool SpinUntil(int spins, Condition condition) {
  for (int i = 0; i < spins; ++i) {
    if (condition()) return true;
    Pause();
  }
  return condition();
}

uint32_t GenerationOf(uint64_t claim) { return static_cast<uint32_t>(claim >> 32); }
uint32_t CountOf(uint64_t claim) { return static_cast<uint32_t>(claim >> 16) & 0xFFFF; }
uint32_t NextOf(uint64_t claim) { return static_cast<uint32_t>(claim) & 0xFFFF; }
static_assert(kMaxDispatchJobs <= 0xFFFF, "a dispatch's job count fits its 16 bits of the claim");

int ClampWorkers(int count) { return count < 1 ? 1 : (count > kMaxWorkers ? kMaxWorkers : count); }

constexpr int kMaxTryShift = 8;
// The estimate of the time alone runs high (jobs run slower beside others, on rows another
// processor's cache held before), so only a hand-over that beats three quarters of it counts as
// a gain.
constexpr double kHandOverGain = 0.75;
// Weight of the newest dispatch in the recent figures.
constexpr double kRecentWeight = 1.0 / 8;

// Takes and runs jobs of dispatch `generation` until none is left, and returns how many it ran. A
// stopping run skips the work but still counts the jobs done, so a dispatch made after a fatal
// error returns.
int RunJobsOf(uint32_t generation) {
  int ran = 0;
  uint64_t claim = gPool.claim.load(std::memory_order_acquire);
  for (;;) {
    if (GenerationOf(claim) != generation) return ran;
    const uint32_t next = NextOf(claim);
    const uint32_t count = CountOf(claim);
    if (next >= count) return ran;
    if (!gPool.claim.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel,
                                           std::memory_order_acquire))
      continue;
    // Taken: the dispatch cannot end before this job is counted, so its array is still valid.
    WorkerJob& job = gPool.jobs.load(std::memory_order_relaxed)[next];
    if (!StopRequested()) RunWorkerJob(job);
    ++ran;
    if (gPool.done.fetch_add(1, std::memory_order_seq_cst) + 1 == count &&
        gPool.dispatcher_waiting.load(std::memory_order_seq_cst)) {
      { std::lock_guard<std::mutex> hold(gPool.lock); }
      gPool.finished.notify_one();
    }
    claim = gPool.claim.load(std::memory_order_acquire);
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
    if (!SpinUntil(kWorkerSpins, ready)) {
      std::unique_lock<std::mutex> hold(gPool.lock);
      gPool.sleepers.fetch_add(1, std::memory_order_seq_cst);
      gPool.wake.wait(hold, ready);
      gPool.sleepers.fetch_sub(1, std::memory_order_relaxed);
    }
    if (gPool.quit.load(std::memory_order_acquire)) break;
    seen = GenerationOf(gPool.claim.load(std::memory_order_acquire));
    RunJobsOf(seen);
  }
}

}  // namespace

int WorkerCount() {
  if (gPool.started > 0) return gPool.started;
  return ClampWorkers(gPool.inline_count > 0 ? gPool.inline_count : gSystemCaps.worker_count);
}

uint32_t BandStart(int i, int n, uint32_t rows) {
  return static_cast<uint32_t>(static_cast<uint64_t>(i) * rows / static_cast<uint64_t>(n));
}

void SetInlineWorkerCount(int count) { gPool.inline_count = count; }

void ResetWorkerPool() {
  StopWorkers();
  gPool.inline_count = 0;
  gPool.policy = HandOverPolicy();
}

namespace {

void PrepareStart(int count) {
  StopWorkers();
  gPool.quit.store(false, std::memory_order_release);
  gPool.policy = HandOverPolicy();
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

void DispatchRowBands(const WorkerJob& model, uint32_t first_row, uint32_t rows, int bands) {
  if (bands < 1) bands = 1;
  if (bands > kMaxDispatchJobs) bands = kMaxDispatchJobs;
  WorkerJob jobs[kMaxDispatchJobs];
  for (int i = 0; i < bands; ++i) {
    jobs[i] = model;
    jobs[i].first_row = first_row + BandStart(i, bands, rows);
    jobs[i].end_row = first_row + BandStart(i + 1, bands, rows);
  }
  DispatchWorkerJobs(jobs, bands);
}

namespace {

// A tick count for comparing the durations of one dispatch: only ratios of them are used, so the
// processor's time-stamp counter serves without knowing its rate. Without one nothing is judged.
uint64_t Ticks() {
#if defined(__i386__) || defined(__x86_64__)
  return __rdtsc();
#else
  return 0;
#endif
}

// Moves a recent mean toward the newest figure (the first figure stands alone).
void Recent(double* mean, double figure) {
  *mean = *mean == 0 ? figure : *mean + (figure - *mean) * kRecentWeight;
}

// Learns from one hand-over: the whole dispatch against the dispatcher's own time per job times
// every job, which estimates the time alone.
void JudgeHandOver(uint64_t start, uint64_t own_end, uint64_t end, int own_jobs, int count) {
  // Nothing was handed over when no worker took a job (none woke in time, or none runs yet).
  if (own_jobs == 0 || own_jobs == count || own_end < start || end < start) return;
  HandOverPolicy& policy = gPool.policy;
  const double alone = static_cast<double>(own_end - start) * count / own_jobs;
  const double took = static_cast<double>(end - start);
  // A stall took longer than the dispatcher alone would have; a worker that merely woke late
  // (and took few jobs) is no stall, only a hand-over that gained nothing.
  const bool stalled = took > alone;
  policy.stall_rate += ((stalled ? 1.0 : 0.0) - policy.stall_rate) * kRecentWeight;
  if (stalled)
    Recent(&policy.loss, took - alone);
  else
    Recent(&policy.gain, std::max(0.0, alone * kHandOverGain - took));
  const double expected = (1 - policy.stall_rate) * policy.gain - policy.stall_rate * policy.loss;
  if (expected >= 0) {
    policy.try_shift = 0;
    return;
  }
  policy.alone_left = 1 << policy.try_shift;
  if (policy.try_shift < kMaxTryShift) ++policy.try_shift;
}

}  // namespace

void DispatchWorkerJobs(WorkerJob* jobs, int count) {
  for (int i = 0; i < count; ++i) jobs[i].index = static_cast<uint32_t>(i);
  // One job gains nothing from another thread: it runs here, without the hand-over.
  if (gPool.started <= 1 || count <= 1) {
    for (int i = 0; i < count; ++i) RunWorkerJob(jobs[i]);
    return;
  }
  if (gPool.policy.alone_left > 0) {
    --gPool.policy.alone_left;
    for (int i = 0; i < count; ++i)
      if (!StopRequested()) RunWorkerJob(jobs[i]);
    return;
  }
  const uint64_t start = Ticks();
  const uint32_t generation = ++gPool.generation;
  gPool.jobs.store(jobs, std::memory_order_relaxed);
  gPool.done.store(0, std::memory_order_relaxed);
  gPool.claim.store(static_cast<uint64_t>(generation) << 32 | static_cast<uint64_t>(count) << 16,
                    std::memory_order_seq_cst);
  if (gPool.sleepers.load(std::memory_order_seq_cst) > 0) {
    { std::lock_guard<std::mutex> hold(gPool.lock); }
    gPool.wake.notify_all();
  }
  const int own_jobs = RunJobsOf(generation);
  const uint64_t own_end = Ticks();
  // Only jobs that running workers took are left; wait for them.
  const uint32_t total = static_cast<uint32_t>(count);
  auto all_done = [total] { return gPool.done.load(std::memory_order_seq_cst) == total; };
  if (!SpinUntil(kDispatcherSpins, all_done)) {
    std::unique_lock<std::mutex> hold(gPool.lock);
    gPool.dispatcher_waiting.store(true, std::memory_order_seq_cst);
    gPool.finished.wait(hold, all_done);
    gPool.dispatcher_waiting.store(false, std::memory_order_relaxed);
  }
  JudgeHandOver(start, own_end, Ticks(), own_jobs, count);
}

}  // namespace qv
