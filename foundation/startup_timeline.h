// Start-up timeline: where the time goes from launch to the first frame.
//
// When the headless log is on and the environment variable QV_TIMELINE is set (non-empty, not
// "0"), each start-up step, the first scheduler pass and the first presented frame write one
// `timeline` record: the step's name and the milliseconds since the process started, read from a
// monotonic clock. The records are kept in memory and written together at the first presented
// frame (or at shutdown when start-up ended earlier), so that writing the log does not slow the
// steps it times. Without the variable a mark costs one flag test.
#pragma once

namespace qv {

inline constexpr const char* kTimelineVariable = "QV_TIMELINE";

// Step names the frame marks; start-up steps are named after the functions that do them.
inline constexpr const char* kFirstSchedulerPassStep = "FirstSchedulerPass";
inline constexpr const char* kFirstFrameStep = "FirstFramePresented";

// Milliseconds since the process started, monotonic once the program runs (each platform's own
// clock: startup_timeline_win32.cpp, startup_timeline_null.cpp).
double MsSinceProcessStart();

// The process's age, in the same milliseconds, when the program's own code first ran (its static
// initialisation): what came before is the loader's and the system libraries' start.
double MsAtProgramStart();

// True when timeline records are asked for (read once).
bool TimelineEnabled();

// Notes that STEP has just ended (or ended at MS); the name must outlive the program (a literal).
void TimelineMark(const char* step);
void TimelineMarkAt(const char* step, double ms);

// Writes the marks not written yet to the headless log.
void FlushTimeline();

// Tests switch the timeline on or off without touching the environment, and start it afresh.
void SetTimelineEnabledForTest(bool enabled);

}  // namespace qv
