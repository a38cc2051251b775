#include "graphics/worker_pool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/platform.h"
#include "foundation/startup.h"

namespace qv {

namespace {

// One worker: it waits until a job is handed over, runs it and hands it back. The dispatcher
// writes the job only while the worker is idle and reads it back only after the worker cleared
// it. Both sides first spin for a short while: a frame hands over one job per layer back to back,
// and a wake-up through the system costs more than a small job.
struct Worker {
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable finished;
  std::atomic<WorkerJob*> job{nullptr};  // handed over, not yet done
  std::atomic<bool> quit{false};
};

// Threads of workers 1..n-1: worker 0 is the dispatching thread itself, which would otherwise only
// wait. 0 while no workers are started.
std::vector<Worker*> gWorkers;
int gStartedCount = 0;
int gInlineCount = 0;

constexpr int kSpins = 4000;

inline void Pause() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Spins until the condition holds or the spin time is over; true when it holds.
template <typename Condition>
bool SpinUntil(Condition condition) {
  for (int i = 0; i < kSpins; ++i) {
    if (condition()) return true;
    Pause();
  }
  return condition();
}

void WorkerMain(Worker* worker, int index) {
  SetThreadIdealProcessorHint(index);
  auto ready = [worker] {
    return worker->job.load(std::memory_order_acquire) != nullptr ||
           worker->quit.load(std::memory_order_acquire);
  };
  for (;;) {
    if (!SpinUntil(ready)) {
      std::unique_lock<std::mutex> hold(worker->lock);
      worker->wake.wait(hold, ready);
    }
    if (worker->quit.load(std::memory_order_acquire)) break;
    // A stopping run skips the work but still answers, so a dispatch made after a fatal error
    // returns instead of waiting for a worker that has gone.
    if (!StopRequested()) RunWorkerJob(*worker->job.load(std::memory_order_acquire));
    {
      std::lock_guard<std::mutex> hold(worker->lock);
      worker->job.store(nullptr, std::memory_order_release);
    }
    worker->finished.notify_one();
  }
}

}  // namespace

int WorkerCount() {
  if (gStartedCount > 0) return gStartedCount;
  int count = gInlineCount > 0 ? gInlineCount : gSystemCaps.worker_count;
  return count < 1 ? 1 : (count > kMaxWorkers ? kMaxWorkers : count);
}

uint32_t BandStart(int i, int n, uint32_t rows) {
  return static_cast<uint32_t>(static_cast<uint64_t>(i) * rows / static_cast<uint64_t>(n));
}

void SetInlineWorkerCount(int count) { gInlineCount = count; }

void ResetWorkerPool() {
  StopWorkers();
  gInlineCount = 0;
}

int StartWorkers(int count) {
  StopWorkers();
  if (count < 1) count = 1;
  if (count > kMaxWorkers) count = kMaxWorkers;
  for (int i = 1; i < count; ++i) {
    auto* worker = new Worker;
    try {
      worker->thread = std::thread(WorkerMain, worker, i);
    } catch (...) {
      delete worker;
      StopWorkers();
      return -1;
    }
    gWorkers.push_back(worker);
  }
  gStartedCount = count;
  return 0;
}

void StopWorkers() {
  for (Worker* worker : gWorkers) {
    {
      std::lock_guard<std::mutex> hold(worker->lock);
      worker->quit.store(true, std::memory_order_release);
    }
    worker->wake.notify_one();
  }
  for (Worker* worker : gWorkers) {
    if (worker->thread.joinable()) worker->thread.join();
    delete worker;
  }
  gWorkers.clear();
  gStartedCount = 0;
}

int StartWorkerThreads() { return StartWorkers(gSystemCaps.worker_count); }
void JoinWorkerThreads() { StopWorkers(); }

void DispatchRowBands(const WorkerJob& model, uint32_t first_row, uint32_t rows, int workers) {
  WorkerJob jobs[kMaxWorkers];
  for (int i = 0; i < workers; ++i) {
    jobs[i] = model;
    jobs[i].first_row = first_row + BandStart(i, workers, rows);
    jobs[i].end_row = first_row + BandStart(i + 1, workers, rows);
  }
  DispatchWorkerJobs(jobs, workers);
}

void DispatchWorkerJobs(WorkerJob* jobs, int count) {
  for (int i = 0; i < count; ++i) jobs[i].index = static_cast<uint32_t>(i);
  // One job gains nothing from another thread: it runs here, without the hand-over.
  if (gStartedCount == 0 || count == 1 || count > gStartedCount) {
    for (int i = 0; i < count; ++i) RunWorkerJob(jobs[i]);
    return;
  }
  for (int i = 1; i < count; ++i) {
    Worker* worker = gWorkers[i - 1];
    {
      std::lock_guard<std::mutex> hold(worker->lock);
      worker->job.store(&jobs[i], std::memory_order_release);
    }
    worker->wake.notify_one();
  }
  if (!StopRequested()) RunWorkerJob(jobs[0]);
  for (int i = 1; i < count; ++i) {
    Worker* worker = gWorkers[i - 1];
    auto done = [worker] { return worker->job.load(std::memory_order_acquire) == nullptr; };
    if (SpinUntil(done)) continue;
    std::unique_lock<std::mutex> hold(worker->lock);
    worker->finished.wait(hold, done);
  }
}

}  // namespace qv
