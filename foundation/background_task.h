// Work that start-up hands to a thread of its own so that it runs beside the steps that follow,
// off the way to the first frame, and that is waited for where its result is first needed.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

namespace qv {

class BackgroundTask {
 public:
  // Waits for the work started earlier, then starts `work`. When no thread can be made the work
  // is done here, before Start returns.
  void Start(std::function<void()> work);
  // Returns once the work is done: at once when none was started or it was waited for already.
  // Any thread may wait.
  void Wait();

 private:
  std::mutex mutex_;
  // Held by pointer: a process that ends while the work still runs (a fatal error early in
  // start-up) must not run the destructor of a thread nobody joined.
  std::thread* thread_ = nullptr;
};

}  // namespace qv
