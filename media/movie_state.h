// The one movie that scripts play over the game, and the arithmetic around it.
//
// A movie plays through one of two back-ends, chosen for the whole run by the settings: a
// DirectShow filter graph (whose events reach the main window as WM_APP + 1) or the MCI device
// "qvmcimovie" (whose end arrives as an MCI notification). Either shows its video in a child window
// of the main window. The script thread starts, stops and queries the movie; the window thread
// learns its end and moves its window when the main window is resized. Everything here is plain
// numbers so that every rule is tested natively; the back-ends themselves are in movie_player*.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// The stored file name holds at most this many bytes (and a NUL); a longer name is refused as a
// file that cannot be opened (104060), since a cut name would name another file.
inline constexpr size_t kMovieNameBytes = 287;
inline constexpr int32_t kMovieFullVolume = 256;

struct MovieRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const MovieRect&) const = default;
};

struct MovieState {
  MovieRect rect;                            // where the movie is shown, in the main image's pixels
  int32_t volume = kMovieFullVolume;         // MovieVolume: 0..256
  char file_name[kMovieNameBytes + 1] = {};  // lower case, '\' separators
  uint8_t playing = 0;   // MoviePlaying: cleared when the movie reaches its end or is stopped
  uint8_t mci_open = 0;  // MciMovieOpen: the MCI device "qvmcimovie" is open
  // Set when the run ends and the movie is released for good (ReleaseMovie, on the window thread):
  // from then on no movie opens, and a play is refused without an error.
  uint8_t closed = 0;
};

extern MovieState gMovie;
void ResetMovieState();

// The back-end of the run: 1 DirectShow, 0 MCI (from the settings).
uint8_t MovieBackend();
// While a movie covers the game the frame does not redraw the windows: with MCI while the device
// is open, with DirectShow while the movie plays.
bool MovieCoversScreen();

// IBasicAudio's volume in hundredths of a decibel: 0 mutes (-10000), 256 is 0 dB, 128 is -1204.
int32_t DShowVolume(int32_t volume);
// The MCI device's volume, 0..1000.
int32_t MciVolume(int32_t volume);
// A script's volume limited to 0..256.
int32_t ClampMovieVolume(int64_t volume);

// The name as the engine opens it: ASCII letters lowered and every '/' a '\' (Shift-JIS aware).
std::string MovieFileName(std::string name);

// What the first five bytes of a file say: 1 an MPEG-1 system stream, 2 an MPEG-2 program stream,
// 255 anything else (also fewer than five bytes).
int ProbeMpegBytes(const uint8_t* bytes, size_t size);
// The probe of a file in the working folder: 0 when it cannot be opened.
int ProbeMpegFile(const std::string& name);

// The sizes the rectangles are computed from: the main image, the frame it is shown at, the client
// area and the border that centres the frame in it.
struct MovieView {
  int32_t image_width = 0, image_height = 0;
  int32_t frame_width = 0, frame_height = 0;
  int32_t client_width = 0, client_height = 0;
  int32_t offset_x = 0, offset_y = 0;
  uint8_t scaling_mode = 1;
};
// The view of the main window now.
MovieView CurrentMovieView();

// Where the DirectShow video window goes in the client: the rectangle scaled like the frame and
// moved by the centring border.
MovieRect PlaceDShowMovie(const MovieRect& r, const MovieView& v);
// Where the MCI video goes: the same, except that scaling mode 2 fits the image's shape into the
// client and centres it.
MovieRect PlaceMciMovie(const MovieRect& r, const MovieView& v);
// Where the video goes after the main window was resized (sx, sy: client over image).
MovieRect RepositionMovie(const MovieRect& r, const MovieView& v, double sx, double sy);

// The events of a filter graph, read one at a time until one ends the movie or none is left.
inline constexpr long kGraphEventComplete = 0x01;    // EC_COMPLETE
inline constexpr long kGraphEventUserAbort = 0x02;   // EC_USERABORT
inline constexpr long kGraphEventErrorAbort = 0x03;  // EC_ERRORABORT: a stream failed; it ends too
struct GraphEventSource {
  void* context = nullptr;
  // The next event's code (its parameters already freed); false when no event is waiting.
  bool (*next)(void* context, long* code) = nullptr;
};
// True when an event that ends the movie was read (the events after it stay queued).
bool GraphEventsEndMovie(const GraphEventSource& source);

// Whether an MCI notification (its MCI_NOTIFY_* flag) ends the movie: success, an abort and a
// failure all do while the device is open; a superseded command does not.
bool MciNotifyEndsMovie(uint32_t flag, bool device_open);

}  // namespace qv
