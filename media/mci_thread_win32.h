// The thread that owns the MCI movie device. The device's window belongs to the thread that opens
// the device and goes when that thread ends, so one thread opens it and runs every later command
// to it: started by the first open, it lives as long as a device may (to the end of the run),
// pumping its messages between commands. Commands run one at a time, in the order they were
// queued, so none runs inside another.
#pragma once

#include <functional>
#include <memory>

namespace qv {

struct MciJob;

// Queues WORK for the device's thread, starting the thread when START_THREAD and none runs yet.
// Null when the work will never run: no thread (or it could not start), or it has been ended.
std::shared_ptr<MciJob> QueueMciJob(std::function<void()> work, bool start_thread);
bool MciJobDone(const MciJob& job);
// Waits for the job to have run. Meanwhile the waiting thread runs what other threads send it: the
// device's window is a child of the main window, and making, moving or closing it sends messages
// to the main window's thread, which may be the one waiting.
void WaitForMciJob(const MciJob& job);
// Runs WORK on the device's thread (when it runs) and waits for it: false when it did not run.
bool RunOnMciThread(std::function<void()> work);
// Ends the thread once what was queued before has run; nothing runs there after it. For the end
// of the run.
void EndMciThread();

// Waits for the kernel object HANDLE, running the messages other threads send meanwhile.
void WaitLettingSentMessagesIn(void* handle);

}  // namespace qv
