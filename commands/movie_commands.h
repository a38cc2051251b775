// The movie commands: play (or stop, keeping the last picture) one movie over the game, remove it,
// and ask about it. They run on the script thread; the back-end's work is handed to the window
// thread by the verbs of media/movie_player.h. A movie that cannot be played is reported and the
// game goes on without it; only a file that does not exist ends the game.
#pragma once

#include <cstdint>

namespace qv {

int8_t CmdMoviePlay();
int8_t CmdMovieStop();
int8_t CmdMovieQuery();

}  // namespace qv
