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
// stays busy sees rare tries; the memory of stalls fades over the dispatches run alone, so that
// one that is idle again gets its workers back soon.
//
// A hand-over is judged against the time the same work takes alone, measured: the dispatcher runs
// a dispatch alone now and then and keeps its time per unit of work (each dispatcher says what
// its unit is: pixels, rows, jobs), one figure per job code. An estimate from the dispatcher's own
// pace during the hand-over would flatter it on a busy machine, where the workers' threads take
// the processor from the dispatcher too.
struct AloneCost {
  uint32_t code = kJobNone;
  double ticks_per_unit = 0;  // recent figure, 0 before the first
};

struct HandOverPolicy {
  double stall_rate = 0;  // share of recent hand-overs that took longer than alone
  double gain = 0;        // recent mean of the ticks a winning hand-over saved
  double loss = 0;        // recent mean of the ticks a stall cost
  int alone_left = 0;     // dispatches to run alone before the next try
  int try_shift = 0;
  int since_alone = 0;  // hand-overs since a dispatch last ran alone
  int alone_run = 0;    // dispatches run alone one after another, up to this one
  WorkerDispatchCounts counts;
  AloneCost alone[kMaxWorkerJobKinds];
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
  bool always_hand_over = false;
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

// A worker waits for the next dispatch awake for about a fifth of a millisecond before it sleeps,
// so that dispatches in quick succession (the layers of one frame, frames that follow at once) find
// it awake: waking a sleeper costs more, and on a busy machine the woken thread can take the
// dispatcher's own processor. Awake it spins only briefly, then yields between looks: on an idle
// machine a yield returns at once, but on a busy one it leaves the processor to the threads that
// have work (the dispatcher among them), where a thread that only spins would take a share of the
// machine the frame needs. A dispatch never waits for a worker that still sleeps. The dispatcher
// waits the same way for the jobs that workers are running.
constexpr int kSpinsBeforeYield = 500;
constexpr int kSpinsBetweenYields = 50;
// Looks after a yield: about a fifth of a millisecond on an idle machine, where each yield returns
// at once.
constexpr int kYieldsAwake = 100;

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

// Waits awake, spinning and then yielding, until the condition holds (true) or the awake time is
// over (false).
template <typename Condition>
bool AwakeUntil(Condition condition) {
  if (SpinUntil(kSpinsBeforeYield, condition)) return true;
  for (int i = 0; i < kYieldsAwake; ++i) {
    std::this_thread::yield();
    if (SpinUntil(kSpinsBetweenYields, condition)) return true;
  }
  return false;
}

uint32_t GenerationOf(uint64_t claim) { return static_cast<uint32_t>(claim >> 32); }
uint32_t CountOf(uint64_t claim) { return static_cast<uint32_t>(claim >> 16) & 0xFFFF; }
uint32_t NextOf(uint64_t claim) { return static_cast<uint32_t>(claim) & 0xFFFF; }
static_assert(kMaxDispatchJobs <= 0xFFFF, "a dispatch's job count fits its 16 bits of the claim");

int ClampWorkers(int count) { return count < 1 ? 1 : (count > kMaxWorkers ? kMaxWorkers : count); }

constexpr int kMaxTryShift = 8;
// Hand-overs between two samples of the time alone, which keep it current. A sample is two
// dispatches run alone, of which only the second is timed: the first finds rows that the workers
// wrote in their processors' caches, as no dispatch made alone after another made alone does.
// A sample costs about what two hand-overs gain.
constexpr int kAloneSampleEvery = 64;
// Only a hand-over that beats nine tenths of the time alone counts as a gain (the time alone of a
// dispatch is that of earlier ones, and a frame's work varies).
constexpr double kHandOverGain = 0.9;
// Weight of the newest dispatch in the recent figures, and in the share of stalls.
constexpr double kRecentWeight = 1.0 / 8;
constexpr double kStallWeight = 1.0 / 16;
// Share of the memory of stalls that each dispatch run alone lets fade.
constexpr double kStallFade = 1.0 / 1024;
// A time alone over this many times its recent figure is taken as a preemption of the dispatcher,
// not as the work's cost: it counts as this many times.
constexpr double kAloneOutlier = 2.0;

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
    if (!AwakeUntil(ready)) {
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

WorkerDispatchCounts DispatchCounts() { return gPool.policy.counts; }
void SetAlwaysHandOver(bool always) { gPool.always_hand_over = always; }

void ResetWorkerPool() {
  StopWorkers();
  gPool.inline_count = 0;
  gPool.always_hand_over = false;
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

namespace {

// A tick count for comparing the durations of dispatches: only ratios of them are used, so the
// processor's time-stamp counter serves without knowing its rate. Without one nothing is judged
// and nothing is timed alone.
#if defined(__i386__) || defined(__x86_64__)
constexpr bool kHaveTicks = true;
uint64_t Ticks() { return __rdtsc(); }
#else
constexpr bool kHaveTicks = false;
uint64_t Ticks() { return 0; }
#endif

// Moves a recent mean toward the newest figure (the first figure stands alone).
void Recent(double* mean, double figure) {
  *mean = *mean == 0 ? figure : *mean + (figure - *mean) * kRecentWeight;
}

// The figure of the time alone for a job code (a slot taken for a code not seen before). Null when
// every slot is taken: such a code is handed over unjudged.
AloneCost* AloneCostOf(uint32_t code) {
  for (AloneCost& cost : gPool.policy.alone) {
    if (cost.code == code) return &cost;
    if (cost.code == kJobNone) {
      cost.code = code;
      return &cost;
    }
  }
  return nullptr;
}

// Runs the jobs on this thread and keeps their time per unit of work.
void RunAlone(WorkerJob* jobs, int count, double work, AloneCost* cost) {
  const uint64_t start = Ticks();
  for (int i = 0; i < count; ++i)
    if (!StopRequested()) RunWorkerJob(jobs[i]);
  const uint64_t end = Ticks();
  HandOverPolicy& policy = gPool.policy;
  policy.since_alone = 0;
  ++policy.alone_run;
  policy.stall_rate *= 1 - kStallFade;
  if (!cost || end <= start || policy.alone_run < 2) return;
  double figure = static_cast<double>(end - start) / work;
  if (cost->ticks_per_unit > 0) figure = std::min(figure, cost->ticks_per_unit * kAloneOutlier);
  Recent(&cost->ticks_per_unit, figure);
}

// Learns from one hand-over that took `took` ticks, against `alone` ticks for the same work.
void JudgeHandOver(double took, double alone) {
  HandOverPolicy& policy = gPool.policy;
  const bool stalled = took > alone;
  if (stalled) ++policy.counts.stalled;
  policy.stall_rate += ((stalled ? 1.0 : 0.0) - policy.stall_rate) * kStallWeight;
  if (stalled)
    Recent(&policy.loss, took - alone);
  else
    Recent(&policy.gain, std::max(0.0, alone * kHandOverGain - took));
  // A hand-over that gains nothing still wakes threads that the machine could give other work.
  const double expected = (1 - policy.stall_rate) * policy.gain - policy.stall_rate * policy.loss;
  if (expected > 0) {
    policy.try_shift = 0;
    return;
  }
  policy.alone_left = 1 << policy.try_shift;
  if (policy.try_shift < kMaxTryShift) ++policy.try_shift;
}

}  // namespace

namespace {

// Whether the next dispatch goes to the workers (true) or runs alone; counts it.
bool ChooseHandOver(const AloneCost* cost) {
  HandOverPolicy& policy = gPool.policy;
  if (gPool.always_hand_over) {
    ++policy.counts.handed_over;
    return true;
  }
  // The first dispatch after the start is handed over unjudged; the next two run alone for the
  // time alone.
  const bool sample = cost && ((cost->ticks_per_unit == 0 && policy.since_alone > 0) ||
                               policy.since_alone >= kAloneSampleEvery ||
                               (policy.alone_run == 1 && policy.since_alone == 0));
  if (policy.alone_left > 0 || sample) {
    if (policy.alone_left > 0) --policy.alone_left;
    ++policy.counts.alone;
    return false;
  }
  ++policy.counts.handed_over;
  ++policy.since_alone;
  policy.alone_run = 0;
  return true;
}

// Hands jobs[0..count) to the workers, takes its own share, waits for the rest and judges the
// hand-over.
void HandOver(WorkerJob* jobs, int count, double units, AloneCost* cost) {
  HandOverPolicy& policy = gPool.policy;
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
  policy.counts.jobs_handed_over += static_cast<uint64_t>(count - RunJobsOf(generation));
  // Only jobs that running workers took are left; wait for them.
  const uint32_t total = static_cast<uint32_t>(count);
  auto all_done = [total] { return gPool.done.load(std::memory_order_seq_cst) == total; };
  if (!AwakeUntil(all_done)) {
    std::unique_lock<std::mutex> hold(gPool.lock);
    gPool.dispatcher_waiting.store(true, std::memory_order_seq_cst);
    gPool.finished.wait(hold, all_done);
    gPool.dispatcher_waiting.store(false, std::memory_order_relaxed);
  }
  const uint64_t end = Ticks();
  if (cost && cost->ticks_per_unit > 0 && end > start)
    JudgeHandOver(static_cast<double>(end - start), cost->ticks_per_unit * units);
}

AloneCost* CostOf(uint32_t code) { return kHaveTicks ? AloneCostOf(code) : nullptr; }

}  // namespace

void DispatchWorkerJobs(WorkerJob* jobs, int count, int64_t work) {
  for (int i = 0; i < count; ++i) jobs[i].index = static_cast<uint32_t>(i);
  // One job gains nothing from another thread: it runs here, without the hand-over.
  if (gPool.started <= 1 || count <= 1) {
    for (int i = 0; i < count; ++i) RunWorkerJob(jobs[i]);
    return;
  }
  const double units = static_cast<double>(work > 0 ? work : count);
  AloneCost* cost = CostOf(jobs[0].code);
  if (ChooseHandOver(cost))
    HandOver(jobs, count, units, gPool.always_hand_over ? nullptr : cost);
  else
    RunAlone(jobs, count, units, cost);
}

void DispatchRowBands(const WorkerJob& model, uint32_t first_row, uint32_t rows, int bands,
                      int64_t work) {
  if (bands < 1) bands = 1;
  if (bands > kMaxDispatchJobs) bands = kMaxDispatchJobs;
  WorkerJob jobs[kMaxDispatchJobs];
  auto cut = [&](int count) {
    for (int i = 0; i < count; ++i) {
      jobs[i] = model;
      jobs[i].index = static_cast<uint32_t>(i);
      jobs[i].first_row = first_row + BandStart(i, count, rows);
      jobs[i].end_row = first_row + BandStart(i + 1, count, rows);
    }
  };
  // Before the threads start the bands run here one after another, as they are cut; a pool of
  // one runs them as one band.
  if (gPool.started <= 1 || bands == 1) {
    const int count = gPool.started == 1 ? 1 : bands;
    cut(count);
    for (int i = 0; i < count; ++i) RunWorkerJob(jobs[i]);
    return;
  }
  // Rows come out the same however they are cut, so what the pool runs alone is one band: many
  // bands cost a pass over the work's parts each (a composition's layers).
  const double units = static_cast<double>(work > 0 ? work : rows);
  AloneCost* cost = CostOf(model.code);
  if (ChooseHandOver(cost)) {
    cut(bands);
    HandOver(jobs, bands, units, gPool.always_hand_over ? nullptr : cost);
    return;
  }
  cut(1);
  RunAlone(jobs, 1, units, cost);
}

}  // namespace qv
