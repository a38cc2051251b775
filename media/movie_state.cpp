#include "media/movie_state.h"

namespace qv {

MovieState gMovie;

void ResetMovieState() { gMovie = MovieState(); }

}  // namespace qv
