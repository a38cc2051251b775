// The movie verbs that are the same for every platform: they only order the back-end's verbs.
#include "media/movie_player.h"

namespace qv {

void RepositionMovieWindow(double sx, double sy) {
  if (!gMovie.playing) return;
  PlaceMovieWindow(RepositionMovie(gMovie.rect, CurrentMovieView(), sx, sy));
}

void ReleaseMovie() {
  ReleaseMovieGraph();
  CloseMciMovie();
  gMovie.playing = 0;
  gMovie.mci_open = 0;
}

}  // namespace qv
