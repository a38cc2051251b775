#include "graphics/worker_pool.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/engine_state.h"
#include "foundation/platform.h"
#include "foundation/startup.h"

namespace qv {

namespace {

// One worker: it sleeps until a job is handed over, runs it and reports it done. The dispatcher
// writes the job only while the worker is idle and reads it back only after it reported done.
struct Worker {
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable finished;
  WorkerJob* job = nullptr;  // handed over, not yet done
  bool quit = false;
};

std::vector<Worker*> gWorkers;
int gInlineCount = 0;

void WorkerMain(Worker* worker, int index) {
  SetThreadIdealProcessorHint(index);
  std::unique_lock<std::mutex> hold(worker->lock);
  for (;;) {
    worker->wake.wait(hold, [worker] { return worker->job != nullptr || worker->quit; });
    if (worker->quit) break;
    // A stopping run skips the work but still answers, so a dispatch made after a fatal error
    // returns instead of waiting for a worker that has gone.
    WorkerJob* job = worker->job;
    if (!StopRequested()) {
      hold.unlock();
      RunWorkerJob(*job);
      hold.lock();
    }
    worker->job = nullptr;
    worker->finished.notify_one();
  }
}

}  // namespace

int WorkerCount() {
  if (!gWorkers.empty()) return static_cast<int>(gWorkers.size());
  int count = gInlineCount > 0 ? gInlineCount : gSystemCaps.worker_count;
  return count < 1 ? 1 : (count > kMaxWorkers ? kMaxWorkers : count);
}

uint32_t BandStart(int i, int n, uint32_t rows) {
  return static_cast<uint32_t>(static_cast<uint64_t>(i) * rows / static_cast<uint64_t>(n));
}

void SetInlineWorkerCount(int count) { gInlineCount = count; }

int StartWorkers(int count) {
  StopWorkers();
  if (count < 1) count = 1;
  if (count > kMaxWorkers) count = kMaxWorkers;
  for (int i = 0; i < count; ++i) {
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
  return 0;
}

void StopWorkers() {
  for (Worker* worker : gWorkers) {
    {
      std::lock_guard<std::mutex> hold(worker->lock);
      worker->quit = true;
    }
    worker->wake.notify_one();
  }
  for (Worker* worker : gWorkers) {
    if (worker->thread.joinable()) worker->thread.join();
    delete worker;
  }
  gWorkers.clear();
}

int StartWorkerThreads() { return StartWorkers(gSystemCaps.worker_count); }
void JoinWorkerThreads() { StopWorkers(); }

void DispatchWorkerJobs(WorkerJob* jobs, int count) {
  for (int i = 0; i < count; ++i) jobs[i].index = static_cast<uint32_t>(i);
  // One job gains nothing from another thread: it runs here, without the hand-over.
  if (gWorkers.empty() || count == 1 || count > static_cast<int>(gWorkers.size())) {
    for (int i = 0; i < count; ++i) RunWorkerJob(jobs[i]);
    return;
  }
  for (int i = 0; i < count; ++i) {
    Worker* worker = gWorkers[i];
    {
      std::lock_guard<std::mutex> hold(worker->lock);
      worker->job = &jobs[i];
    }
    worker->wake.notify_one();
  }
  for (int i = 0; i < count; ++i) {
    Worker* worker = gWorkers[i];
    std::unique_lock<std::mutex> hold(worker->lock);
    worker->finished.wait(hold, [worker] { return worker->job == nullptr; });
  }
}

}  // namespace qv
