/*
 * Reads files on a background task before they are needed and hands them to later lookups. The
 * work given to StartReadAhead calls ReadFileAhead, which stores each file it could read.
 * WaitForReadAhead or JoinReadAhead then releases files, and LocateResource collects them through
 * TakeReadAhead. The list, the names and the flags are shared between threads under one lock, and
 * EndReadAhead drops whatever was not collected.
 */
#include "foundation/file_read_ahead.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "foundation/background_task.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"

namespace qv {

namespace {

struct ReadAheadFile {
  std::string name;
  FileLocator locator;  // as found and read
  int found = 0;        // what the lookup answered
  bool released = false;  // a step waited for it: it may answer
};

struct ReadAheadState {
  BackgroundTask task;
  std::mutex lock;  // guards what follows
  std::condition_variable progress;
  std::vector<std::string> passed;  // every name the work tried, read or not
  bool working = false;
  std::vector<ReadAheadFile> files;
  // Any file released: lookups look at nothing before (after start-up a lookup costs one load).
  std::atomic<bool> answering{false};
};

ReadAheadState gReadAhead;

// The read-ahead's own lookups must not answer from it.
thread_local bool tReadingAhead = false;

// Name and file go in under one lock, so a waiter that sees the name also finds the file. Failed
// names are noted as well, or their waiters would sleep until the whole work ends.
void NotePassed(const std::string& name, ReadAheadFile* file) {
  std::lock_guard<std::mutex> guard(gReadAhead.lock);
  gReadAhead.passed.push_back(name);
  if (file) gReadAhead.files.push_back(std::move(*file));
  gReadAhead.progress.notify_all();
}

}  // namespace

void StartReadAhead(std::function<void()> work) {
  EndReadAhead();
  {
    std::lock_guard<std::mutex> guard(gReadAhead.lock);
    // Set before the task starts; otherwise a WaitForReadAhead straight afterwards could take the
    // work for finished and return at once.
    gReadAhead.working = true;
  }
  gReadAhead.task.Start([work = std::move(work)] {
    tReadingAhead = true;
    {
      SilentReports silent;
      work();
    }
    tReadingAhead = false;
    std::lock_guard<std::mutex> guard(gReadAhead.lock);
    gReadAhead.working = false;
    // Wakes those waiting for a name the work never tried.
    gReadAhead.progress.notify_all();
  });
}

bool ReadFileAhead(const std::string& name, std::vector<uint8_t>* bytes) {
  ReadAheadFile file;
  file.name = name;
  file.found = LocateResource(&file.locator, name, false);
  if (file.found <= 0 || ReadLocatedFile(&file.locator, name) != 0) {
    NotePassed(name, nullptr);
    return false;
  }
  // The copy must come first, since NotePassed moves the file away.
  if (bytes) *bytes = file.locator.data;
  NotePassed(name, &file);
  return true;
}

void WaitForReadAhead(const std::string& name) {
  std::unique_lock<std::mutex> guard(gReadAhead.lock);
  auto passed = [&] {
    for (const std::string& done : gReadAhead.passed)
      if (done == name) return true;
    return false;
  };
  gReadAhead.progress.wait(guard, [&] { return !gReadAhead.working || passed(); });
  // Files with other names stay held back: if A and B are read and a step waits for A, a lookup of
  // B still goes to the sources.
  for (ReadAheadFile& file : gReadAhead.files)
    if (file.name == name) file.released = true;
  gReadAhead.answering = true;
}

void JoinReadAhead() {
  // Once the task has ended it adds no more files, so this loop releases them all.
  gReadAhead.task.Wait();
  std::lock_guard<std::mutex> guard(gReadAhead.lock);
  for (ReadAheadFile& file : gReadAhead.files) file.released = true;
  gReadAhead.answering = true;
}

void EndReadAhead() {
  // Waiting comes first, or the work could still add files after the lists are cleared.
  gReadAhead.task.Wait();
  std::lock_guard<std::mutex> guard(gReadAhead.lock);
  gReadAhead.answering = false;
  gReadAhead.working = false;
  gReadAhead.passed.clear();
  gReadAhead.files.clear();
}

// Gives a file out once: its data moves to the caller and the entry goes, so the next lookup of
// that name searches the sources. Names must match exactly, letter case included.
int TakeReadAhead(FileLocator* locator, const std::string& name) {
  if (!gReadAhead.answering.load(std::memory_order_acquire) || tReadingAhead) return 0;
  std::lock_guard<std::mutex> guard(gReadAhead.lock);
  for (auto it = gReadAhead.files.begin(); it != gReadAhead.files.end(); ++it) {
    if (!it->released || it->name != name) continue;
    *locator = std::move(it->locator);
    locator->read_ahead = true;
    // Copied out before erase, which destroys the entry.
    const int found = it->found;
    gReadAhead.files.erase(it);
    return found;
  }
  return 0;
}

}  // namespace qv
