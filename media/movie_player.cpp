// The movie verbs that are the same for every platform: they only order the back-end's verbs.
#include "media/movie_player.h"

namespace qv {

void RepositionMovieWindow(double sx, double sy) {
  if (!gMovie.playing) return;
  PlaceMovieWindow(RepositionMovie(gMovie.rect, CurrentMovieView(), sx, sy));
}

void ReleaseMovie() {
  // First: a play that reaches the window thread while the graph is being released, or later,
  // must not open a movie on the window that is going away.
  gMovie.closed = 1;
  ReleaseMovieGraph();
  CloseMciMovie();
  gMovie.playing = 0;
  gMovie.mci_open = 0;
}

}  // namespace qv
