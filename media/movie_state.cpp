/*
 * Holds the movie's shared record and the pure calculations around it: volume conversion, file
 * probing, window placement and the test for a movie's end. The back-end choice decides which
 * field marks the screen as covered. For placement, a snapshot of the window, frame and client
 * sizes is taken first and then passed by value to the placing functions, which read no globals
 * themselves. Rectangles are kept in image pixels and scaled to the client on each call.
 */
#include "media/movie_state.h"

#include <cmath>
#include <cstdio>

#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/file_io.h"
#include "foundation/settings.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"
#include "foundation/window.h"

namespace qv {

MovieState gMovie;

void ResetMovieState() { gMovie = MovieState(); }

uint8_t MovieBackend() { return gSettings.movie_backend == 0 ? 0 : 1; }

bool MovieCoversScreen() {
  return MovieBackend() == 0 ? gMovie.mci_open != 0 : gMovie.playing != 0;
}

int32_t DShowVolume(int32_t volume) {
  // Zero has to leave before the logarithm, which would be minus infinity and cannot be converted
  // to an integer.
  if (volume <= 0) return -10000;
  // The cast makes the division fractional. A volume of 64 gives 4000 * log10(0.25), about
  // -2408.2, which truncates to -2408.
  const double db100 = 4000.0 * std::log10(static_cast<double>(volume) / kMovieFullVolume);
  const auto value = static_cast<int32_t>(db100);
  return value < -10000 ? -10000 : value > 0 ? 0 : value;
}

int32_t MciVolume(int32_t volume) { return volume * 1000 / kMovieFullVolume; }

// The 64-bit parameter is compared before it is narrowed, so 4294967301 becomes 256 instead of
// wrapping to 5.
int32_t ClampMovieVolume(int64_t volume) {
  return static_cast<int32_t>(volume < 0                  ? 0
                              : volume > kMovieFullVolume ? kMovieFullVolume
                                                          : volume);
}

std::string MovieFileName(std::string name) {
  ToLowerPath(&name);
  ReplaceCharSjis(&name, '/', '\\');
  return name;
}

int ProbeMpegBytes(const uint8_t* bytes, size_t size) {
  if (size < 5) return 255;
  const bool pack_start =
      bytes[0] == 0x00 && bytes[1] == 0x00 && bytes[2] == 0x01 && bytes[3] == 0xBA;
  if (!pack_start) return 255;
  // Only the top bits of the fifth byte decide: 0x21 masks to 0x20 and gives 1, 0x44 masks to 0x40
  // and gives 2.
  if ((bytes[4] & 0xF0) == 0x20) return 1;
  if ((bytes[4] & 0xC0) == 0x40) return 2;
  return 255;
}

int ProbeMpegFile(const std::string& name) {
  const OwnedFile file = OpenOwnedFile(gPaths.working_folder + MovieFileName(name), "rb");
  if (!file) return 0;
  uint8_t head[5];
  // The count really read is passed on, so an empty or short file gives 255, while one that cannot
  // be opened gives 0.
  const size_t got = std::fread(head, 1, sizeof head, file.get());
  return ProbeMpegBytes(head, got);
}

MovieView CurrentMovieView() {
  MovieView v;
  // Without a main window record the image sizes stay 0, and Scale then returns its values
  // unchanged.
  if (const WindowRecord* main = gWindowRecords[0]) {
    v.image_width = main->width;
    v.image_height = main->height;
  }
  v.frame_width = gFrame.width;
  v.frame_height = gFrame.height;
  v.client_width = gDisplay.client_width;
  v.client_height = gDisplay.client_height;
  // The border that centres the frame, from the sizes themselves: the presentation's own offsets
  // are only renewed when a frame is shown, and none is while an MCI movie covers the game.
  v.offset_x = (v.client_width - v.frame_width) / 2;
  v.offset_y = (v.client_height - v.frame_height) / 2;
  v.scaling_mode = gSettings.frame_scaling;
  return v;
}

namespace {

// value x to / from in 64 bits, the value itself when there is nothing to scale from.
int32_t Scale(int32_t value, int32_t to, int32_t from) {
  if (from == 0) return value;
  return static_cast<int32_t>(static_cast<int64_t>(value) * to / from);
}

// The rectangle shown at a target size, the border added to its corner.
MovieRect ScaleInto(const MovieRect& r, const MovieView& v, int32_t target_width,
                    int32_t target_height, int32_t offset_x, int32_t offset_y) {
  return {offset_x + Scale(r.x, target_width, v.image_width),
          offset_y + Scale(r.y, target_height, v.image_height),
          Scale(r.width, target_width, v.image_width),
          Scale(r.height, target_height, v.image_height)};
}

}  // namespace

MovieRect PlaceDShowMovie(const MovieRect& r, const MovieView& v) {
  return ScaleInto(r, v, v.frame_width, v.frame_height, v.offset_x, v.offset_y);
}

MovieRect PlaceMciMovie(const MovieRect& r, const MovieView& v) {
  // The zero checks also protect the division by image_width below.
  if (v.scaling_mode != 2 || v.image_width == 0 || v.image_height == 0)
    return PlaceDShowMovie(r, v);
  int32_t width = 0, height = 0;
  // An 800 x 600 image in a 1920 x 1080 client would need a height of 1440, so the height limits:
  // the movie area is 1440 x 1080 with 240 pixels at each side.
  if (v.client_height > static_cast<double>(v.client_width) * v.image_height / v.image_width) {
    width = v.client_width;
    height = Scale(v.client_width, v.image_height, v.image_width);
  } else {
    width = Scale(v.client_height, v.image_width, v.image_height);
    height = v.client_height;
  }
  return ScaleInto(r, v, width, height, (v.client_width - width) / 2,
                   (v.client_height - height) / 2);
}

MovieRect RepositionMovie(const MovieRect& r, const MovieView& v, double sx, double sy) {
  const int32_t ox = (v.client_width - v.frame_width) / 2;
  const int32_t oy = (v.client_height - v.frame_height) / 2;
  return {static_cast<int32_t>(r.x * sx + ox), static_cast<int32_t>(r.y * sy + oy),
          Scale(r.width, v.frame_width, v.image_width),
          Scale(r.height, v.frame_height, v.image_height)};
}

bool GraphEventsEndMovie(const GraphEventSource& source) {
  long code = 0;
  // Events that do not end the movie are consumed and dropped here.
  while (source.next(source.context, &code)) {
    if (code == kGraphEventComplete || code == kGraphEventUserAbort ||
        code == kGraphEventErrorAbort)
      return true;
  }
  return false;
}

bool MciNotifyEndsMovie(uint32_t flag, bool device_open) {
  constexpr uint32_t kSuccessful = 0x01, kAborted = 0x04, kFailure = 0x08;
  // The flag is compared whole, not bit by bit, so a combination of flags does not end the movie.
  return device_open && (flag == kSuccessful || flag == kAborted || flag == kFailure);
}

}  // namespace qv
