// The movie playback state that the rest of the engine reads: whether a movie plays, and whether it
// plays through an MCI device (whose end arrives as a notification to the main window) rather than
// a DirectShow filter graph (whose events arrive as WM_APP + 1).
#pragma once

#include <cstdint>

namespace qv {

struct MovieState {
  uint8_t playing = 0;   // MoviePlaying: cleared when the movie reaches its end
  uint8_t mci_open = 0;  // MciMovieOpen: the MCI device "qvmcimovie" is open
};

extern MovieState gMovie;
void ResetMovieState();

}  // namespace qv
