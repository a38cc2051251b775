/*
 * Works out the picture's scale on each axis and hands both child windows the same pair.
 */
#include "media/media_windows.h"

#include "foundation/engine_config.h"
#include "media/flash_host.h"
#include "media/movie_player.h"

namespace qv {

void RepositionMediaWindows(const WindowRecord& main) {
  // Dividing as double keeps the fraction: 1200 over 800 gives 1.5.
  const double sx = main.width == 0 ? 1.0 : static_cast<double>(gFrame.width) / main.width;
  const double sy = main.height == 0 ? 1.0 : static_cast<double>(gFrame.height) / main.height;
  RepositionFlashWindow(sx, sy);
  RepositionMovieWindow(sx, sy);
}

}  // namespace qv
