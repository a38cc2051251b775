// The headless twin of the movie back-ends: nothing plays; every verb is recorded.
#include <string>

#include "media/movie_player.h"

namespace qv {

NullMoviePlayer gNullMovie;

namespace {

std::string Text(const MovieRect& r) {
  return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
         std::to_string(r.height);
}

void Record(std::string call) { gNullMovie.calls.push_back(std::move(call)); }

}  // namespace

int OpenMovieDShow(const std::string& name, const MovieRect& rect, int32_t volume) {
  Record("open_dshow " + name + " " + Text(rect) + " " + std::to_string(volume));
  if (name.empty()) return kMovieOpenNoName;
  return gMovie.closed ? kMovieOpenRefused : gNullMovie.dshow_answer;
}

void SetMovieVolumeDShow(int32_t volume) { Record("volume_dshow " + std::to_string(volume)); }
void StopGraphMovie() { Record("stop_graph"); }
void ReleaseMovieGraph() { Record("release_graph"); }
int OnGraphEvent() { return 0; }

int OpenMovieMci(const std::string& name, const MovieRect& rect) {
  Record("open_mci " + name + " " + Text(rect));
  return gMovie.closed ? kMovieOpenRefused : gNullMovie.mci_answer;
}

void SetMovieVolumeMci(int32_t volume) { Record("volume_mci " + std::to_string(volume)); }
void StopMciMovie() { Record("stop_mci"); }
void CloseMciMovie() { Record("close_mci"); }
void PlaceMovieWindow(const MovieRect& rect) { Record("place " + Text(rect)); }

}  // namespace qv
