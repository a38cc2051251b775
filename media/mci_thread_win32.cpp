#include "media/mci_thread_win32.h"

#include <windows.h>

#include <objbase.h>
#include <process.h>

#include <deque>
#include <mutex>

namespace qv {

struct MciJob {
  std::function<void()> work;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~MciJob() {
    if (done) CloseHandle(done);
  }
};

namespace {

struct MciThread {
  std::mutex lock;
  std::deque<std::shared_ptr<MciJob>> queue;
  HANDLE thread = nullptr;
  HANDLE wake = nullptr;  // set when a job is queued or the thread is to end
  bool ended = false;     // no job is taken any more
};
MciThread gMci;

// The jobs in order; between them, and while none is queued, the thread's own messages (the
// device's window and whatever the device made on this thread) are dispatched.
unsigned __stdcall MciThreadMain(void*) {
  // The device's filter graph lives in the multithreaded apartment; joined here for the thread's
  // whole life, it does not go away between one device and the next.
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    std::shared_ptr<MciJob> job;
    {
      std::lock_guard<std::mutex> hold(gMci.lock);
      if (!gMci.queue.empty()) {
        job = std::move(gMci.queue.front());
        gMci.queue.pop_front();
      } else if (gMci.ended) {
        break;
      }
    }
    if (job) {
      job->work();
      SetEvent(job->done);
      continue;
    }
    MsgWaitForMultipleObjects(1, &gMci.wake, FALSE, INFINITE, QS_ALLINPUT);
  }
  CoUninitialize();
  return 0;
}

// Starts the thread; false when it cannot (gMci.lock held).
bool StartMciThread() {
  if (!gMci.wake) gMci.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!gMci.wake) return false;
  const uintptr_t thread = _beginthreadex(nullptr, 0, MciThreadMain, nullptr, 0, nullptr);
  gMci.thread = reinterpret_cast<HANDLE>(thread);
  return thread != 0;
}

}  // namespace

std::shared_ptr<MciJob> QueueMciJob(std::function<void()> work, bool start_thread) {
  std::lock_guard<std::mutex> hold(gMci.lock);
  if (gMci.ended) return nullptr;
  if (!gMci.thread && (!start_thread || !StartMciThread())) return nullptr;
  auto job = std::make_shared<MciJob>();
  if (!job->done) return nullptr;
  job->work = std::move(work);
  gMci.queue.push_back(job);
  SetEvent(gMci.wake);
  return job;
}

bool MciJobDone(const MciJob& job) { return WaitForSingleObject(job.done, 0) == WAIT_OBJECT_0; }

void WaitForMciJob(const MciJob& job) { WaitLettingSentMessagesIn(job.done); }

bool RunOnMciThread(std::function<void()> work) {
  const std::shared_ptr<MciJob> job = QueueMciJob(std::move(work), false);
  if (!job) return false;
  WaitForMciJob(*job);
  return true;
}

void EndMciThread() {
  HANDLE thread = nullptr;
  {
    std::lock_guard<std::mutex> hold(gMci.lock);
    gMci.ended = true;
    thread = gMci.thread;
    gMci.thread = nullptr;
    if (gMci.wake) SetEvent(gMci.wake);
  }
  if (!thread) return;
  WaitLettingSentMessagesIn(thread);
  CloseHandle(thread);
}

void WaitLettingSentMessagesIn(void* handle) {
  while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE) ==
         WAIT_OBJECT_0 + 1) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace qv
