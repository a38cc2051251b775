/*
 * Hands work to a thread that Wait joins and deletes.
 */
#include "foundation/background_task.h"

namespace qv {

void BackgroundTask::Start(std::function<void()> work) {
  // Must come before the lock, because Wait takes the same non-recursive mutex.
  Wait();
  std::lock_guard<std::mutex> guard(mutex_);
  try {
    thread_ = new std::thread(work);
  } catch (...) {
    thread_ = nullptr;
    work();
  }
}

void BackgroundTask::Wait() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!thread_) return;
  thread_->join();
  delete thread_;
  thread_ = nullptr;
}

}  // namespace qv
