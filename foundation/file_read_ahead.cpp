#include "foundation/file_read_ahead.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/background_task.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"

namespace qv {

namespace {

struct ReadAheadState {
  BackgroundTask task;
  std::mutex lock;  // guards files
  std::vector<std::pair<std::string, FileLocator>> files;
  // Set once the read-ahead was waited for; reads look at nothing before (the common case after
  // start-up costs one load).
  std::atomic<bool> joined{false};
};

ReadAheadState gReadAhead;

// The read-ahead's own reads must not wait for it.
thread_local bool tReadingAhead = false;

bool SamePlace(const FileLocator& a, const FileLocator& b) {
  return a.source == b.source && a.pack == b.pack &&
         a.entry_fields_position == b.entry_fields_position &&
         a.index_position == b.index_position && a.compiler_index == b.compiler_index &&
         a.cache_group == b.cache_group && a.cache_entry == b.cache_entry;
}

}  // namespace

void StartReadAhead(std::function<void()> work) {
  EndReadAhead();
  gReadAhead.task.Start([work = std::move(work)] {
    tReadingAhead = true;
    SilentReports silent;
    work();
    tReadingAhead = false;
  });
}

bool ReadFileAhead(const std::string& name, std::vector<uint8_t>* bytes) {
  FileLocator locator;
  if (LocateResource(&locator, name, false) <= 0 || ReadLocatedFile(&locator, name) != 0)
    return false;
  if (bytes) *bytes = locator.data;
  std::lock_guard<std::mutex> guard(gReadAhead.lock);
  gReadAhead.files.emplace_back(name, std::move(locator));
  return true;
}

void JoinReadAhead() {
  gReadAhead.task.Wait();
  gReadAhead.joined = true;
}

void EndReadAhead() {
  gReadAhead.task.Wait();
  gReadAhead.joined = false;
  std::lock_guard<std::mutex> guard(gReadAhead.lock);
  gReadAhead.files.clear();
}

bool TakeReadAhead(FileLocator* locator, const std::string& name) {
  if (!gReadAhead.joined.load(std::memory_order_acquire) || tReadingAhead) return false;
  std::lock_guard<std::mutex> guard(gReadAhead.lock);
  for (auto it = gReadAhead.files.begin(); it != gReadAhead.files.end(); ++it) {
    if (it->first != name) continue;
    const bool same = SamePlace(it->second, *locator);
    if (same) locator->data = std::move(it->second.data);
    gReadAhead.files.erase(it);
    return same;
  }
  return false;
}

}  // namespace qv
