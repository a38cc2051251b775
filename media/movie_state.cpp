#include "media/movie_state.h"

namespace qv {

MovieState gMovie;

}  // namespace qv
