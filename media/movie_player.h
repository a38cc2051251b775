// The movie back-ends' verbs. On Windows (movie_player_win32.cpp) the filter graph's run on the
// window thread, which pumps the main window's messages, and the MCI device's on a thread of the
// device's own, which owns its window; both back-ends' ends reach the main window. The headless
// twin (movie_player_null.cpp) has neither back-end: it records each verb in gNullMovie and answers
// what a test sets there, so the commands' orders are read back natively.
//
// Rectangles are client pixels of the main window, already placed by movie_state's rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/movie_state.h"

namespace qv {

// The DirectShow back-end. 0 playing, -1 empty name, -2 any failure of the graph (what was made
// stays until the next release), -3 refused because the run is ending (gMovie.closed), 2 still
// opening.
inline constexpr int kMovieOpenNoName = -1;
inline constexpr int kMovieOpenFailed = -2;
inline constexpr int kMovieOpenRefused = -3;
inline constexpr int kMovieOpenPending = 2;
// A movie opens in two halves so that opening it does not hold up the frames. The first releases
// any earlier graph and starts, on a thread of its own, reading the file, showing the video at
// RECT, setting the VOLUME and running the graph: pending, or at once what went wrong. The second,
// once that thread is done (or at once with WAIT), moves the video to RECT when the view changed
// meanwhile: the open's answer, or pending while the thread is still at work. Any other verb, and
// the end of the run, waits for an open in flight first.
int BeginMovieDShow(const std::string& name, const MovieRect& rect, int32_t volume);
int FinishMovieDShow(const MovieRect& rect, bool wait);
void SetMovieVolumeDShow(int32_t volume);
void StopGraphMovie();
// Releases every interface of the graph (stopped, its window hidden and disowned first).
void ReleaseMovieGraph();
// Reads the graph's waiting events: 1 when one ended the movie (the graph is then released).
int OnGraphEvent();

// The MCI back-end, opened in the same two halves: the first closes any earlier device and starts
// opening the file on the device's thread (pending), the second, once it opened (or at once with
// WAIT), places the video at RECT and plays it: 1 playing, 0 when the device could not be opened,
// pending while it still opens. Either is kMovieOpenRefused once the run is ending. Every verb runs
// on the device's thread: the device's window belongs to the thread that opens it and would go
// with a thread that ended.
int BeginMovieMci(const std::string& name);
int FinishMovieMci(const MovieRect& rect, bool wait);
void SetMovieVolumeMci(int32_t volume);
void StopMciMovie();
// Stops and closes the device; its notifications still queued are dropped, so that the end of a
// closed movie never ends the next one. At the end of the run the device's thread ends too.
void CloseMciMovie();

// Moves the video of the back-end in use.
void PlaceMovieWindow(const MovieRect& rect);

// Called by the main window's size handler with the image's scale in the client: the video
// follows the picture while the movie plays.
void RepositionMovieWindow(double sx, double sy);
// The end of the run (the main window's destruction, then shutdown), on the window thread: marks
// the movie closed, then releases the graph and closes the device.
void ReleaseMovie();

// Headless twin only: the verbs asked for, one text each ("open_dshow name x y w h volume", ...),
// the answers of the opens, how many times an open answers pending before it finishes, and the end
// of the movie that plays: its length as its file's headers give it (-1: none) from the game
// clock's reading when it started.
struct NullMoviePlayer {
  std::vector<std::string> calls;
  int dshow_answer = 0;
  int mci_answer = 1;
  int open_polls = 0;
  bool end_pending = false;
  uint32_t started_ms = 0;
  int64_t length_ms = -1;
};
extern NullMoviePlayer gNullMovie;
// Headless twin only, called before each frame as the Windows layer drains its messages: a
// movie that has played its length ends ("end" is recorded), one without a length at once, so
// that a script waiting for its movie goes on.
void EndHeadlessMovieWhenDue();

}  // namespace qv
