/*
 * Collects named time marks in memory and writes them to the headless log as one block. Marks from
 * several threads pass the enabled test, then join one pending list under a mutex; the first-frame
 * mark, or a direct call to FlushTimeline, empties the list into the log.
 */
#include "foundation/startup_timeline.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/headless_log.h"

namespace qv {

namespace {

struct TimelineMarkRecord {
  const char* step;
  double ms;
};

struct TimelineState {
  std::once_flag resolved;
  std::atomic<bool> enabled{false};
  std::mutex lock;
  std::vector<TimelineMarkRecord> pending;
};

TimelineState gTimeline;

void ResolveEnabled() {
  std::call_once(gTimeline.resolved, [] {
    const char* value = std::getenv(kTimelineVariable);
    // Unset, empty and exactly "0" mean off; any other text, even "00", asks for the timeline.
    bool asked = value && value[0] != '\0' && std::strcmp(value, "0") != 0;
    // The log's state is sampled here once, so a log switched on after the first query does not
    // enable the timeline.
    gTimeline.enabled = asked && HeadlessLogEnabled();
  });
}

}  // namespace

bool TimelineEnabled() {
  ResolveEnabled();
  return gTimeline.enabled;
}

namespace {

// Marks of start-up's helper threads go in beside the main thread's: the clock is read under the
// lock (unless the time is given), so the records stay in the order of their times.
void AddMark(const char* step, const double* ms) {
  {
    std::lock_guard<std::mutex> guard(gTimeline.lock);
    gTimeline.pending.push_back({step, ms ? *ms : MsSinceProcessStart()});
  }
  // Runs after the guard's block has closed, because FlushTimeline takes the same non-recursive
  // mutex.
  if (std::strcmp(step, kFirstFrameStep) == 0) FlushTimeline();
}

}  // namespace

void TimelineMark(const char* step) {
  if (TimelineEnabled()) AddMark(step, nullptr);
}

void TimelineMarkAt(const char* step, double ms) {
  if (TimelineEnabled()) AddMark(step, &ms);
}

void FlushTimeline() {
  std::vector<TimelineMarkRecord> marks;
  {
    std::lock_guard<std::mutex> guard(gTimeline.lock);
    // Swapping empties the list, so no mark is written twice, and the formatting and log writing
    // happen without the lock.
    marks.swap(gTimeline.pending);
  }
  if (marks.empty()) return;
  std::string lines;
  for (const TimelineMarkRecord& mark : marks) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", mark.ms);
    if (!lines.empty()) lines += '\n';
    lines += "timeline\tstep=";
    lines += EscapeLogValue(mark.step);
    lines += "\tms=";
    lines += ms;
  }
  HeadlessLogRawLine(lines);
}

void SetTimelineEnabledForTest(bool enabled) {
  // Uses up the one-time lookup first; otherwise a later TimelineEnabled would overwrite the
  // test's value.
  ResolveEnabled();
  std::lock_guard<std::mutex> guard(gTimeline.lock);
  gTimeline.pending.clear();
  gTimeline.enabled = enabled;
}

}  // namespace qv
