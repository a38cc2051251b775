// The headless twin of the movie back-ends: nothing plays; every verb is recorded, and a movie
// ends once the game clock has passed the length its file's headers give.
#include <string>

#include "foundation/frame_pacing.h"
#include "foundation/startup.h"
#include "media/movie_length.h"
#include "media/movie_player.h"

namespace qv {

NullMoviePlayer gNullMovie;

namespace {

std::string Text(const MovieRect& r) {
  return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
         std::to_string(r.height);
}

void Record(std::string call) { gNullMovie.calls.push_back(std::move(call)); }

void StartEndClock(const std::string& name) {
  gNullMovie.end_pending = true;
  gNullMovie.started_ms = SystemFrameClock().now_ms();
  gNullMovie.length_ms = MovieFileLengthMs(gPaths.working_folder + name);
}

std::string gOpening;
int gPollsLeft = 0;

int BeginOpen(const std::string& name) {
  gOpening = name;
  gPollsLeft = gNullMovie.open_polls;
  return kMovieOpenPending;
}

// True while the open answers pending: a poll (not WAIT) before its polls are used up.
bool StillOpening(bool wait) {
  if (!wait && gPollsLeft > 0) {
    --gPollsLeft;
    return true;
  }
  gPollsLeft = 0;
  return false;
}

}  // namespace

int32_t gOpeningVolume = 0;

int BeginMovieDShow(const std::string& name, const MovieRect&, int32_t volume) {
  gOpeningVolume = volume;
  return BeginOpen(name);
}

// Recorded with the rectangle the video ends up at.
int FinishMovieDShow(const MovieRect& rect, bool wait) {
  if (StillOpening(wait)) return kMovieOpenPending;
  Record("open_dshow " + gOpening + " " + Text(rect) + " " + std::to_string(gOpeningVolume));
  if (gOpening.empty()) return kMovieOpenNoName;
  if (gMovie.closed) return kMovieOpenRefused;
  if (gNullMovie.dshow_answer == 0) StartEndClock(gOpening);
  return gNullMovie.dshow_answer;
}

void SetMovieVolumeDShow(int32_t volume) { Record("volume_dshow " + std::to_string(volume)); }
void StopGraphMovie() { Record("stop_graph"); }
void ReleaseMovieGraph() { Record("release_graph"); }
int OnGraphEvent() { return 0; }

int BeginMovieMci(const std::string& name) { return BeginOpen(name); }

int FinishMovieMci(const MovieRect& rect, bool wait) {
  if (StillOpening(wait)) return kMovieOpenPending;
  Record("open_mci " + gOpening + " " + Text(rect));
  if (gMovie.closed) return kMovieOpenRefused;
  if (gNullMovie.mci_answer == 1) StartEndClock(gOpening);
  return gNullMovie.mci_answer;
}

void SetMovieVolumeMci(int32_t volume) { Record("volume_mci " + std::to_string(volume)); }
void StopMciMovie() { Record("stop_mci"); }
void CloseMciMovie() { Record("close_mci"); }
void PlaceMovieWindow(const MovieRect& rect) { Record("place " + Text(rect)); }

void EndHeadlessMovieWhenDue() {
  if (!gNullMovie.end_pending) return;
  // A movie stopped or removed meanwhile has no end to report.
  if (!gMovie.playing) {
    gNullMovie.end_pending = false;
    return;
  }
  const uint32_t elapsed = SystemFrameClock().now_ms() - gNullMovie.started_ms;
  if (gNullMovie.length_ms >= 0 && elapsed < gNullMovie.length_ms) return;
  gNullMovie.end_pending = false;
  gMovie.playing = 0;
  Record("end");
}

}  // namespace qv
