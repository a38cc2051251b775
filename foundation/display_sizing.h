// The arithmetic of the main window's size: the frame size chosen per scaling mode, the display
// mode chosen for full screen, and the corrections that keep a dragged or maximised window at the
// picture's aspect ratio. Pure functions over plain numbers, so that every case can be checked
// without a window; the Win32 handlers feed them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr int kMonitorTableEntries = 16;

struct Size32 {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Size32&) const = default;
};

struct FrameChoice {
  uint8_t scaling_mode = 1;  // 1 fit inside, 2 fill, 3 stretch, 0 none
  bool fit_inside = false;   // maximised as a window: always fits inside
  int32_t image_width = 0, image_height = 0;
  int32_t client_width = 0, client_height = 0;
  int32_t screen_width = 0, screen_height = 0;
};

// The frame size at which the picture is shown. Computed in 64 bits and saturated to the i32
// range; a frame that cannot fit the screen (except when filling) becomes half the screen. A zero
// image side never divides.
Size32 ChooseFrameSize(const FrameChoice& choice);

// Whether a frame of this size is within the picture limit on both sides.
bool FrameSizeAllowed(int32_t width, int32_t height);

struct DisplayModeEntry {
  uint32_t width = 0, height = 0, bits_per_pixel = 0;
};

// The full-screen display size: the smallest listed mode of the monitor's aspect key
// (1000 x width / height), at least the image's size and of the given colour depth; the monitor's
// own size when no mode qualifies.
Size32 ChooseDisplayMode(const DisplayModeEntry* modes, size_t count, Size32 monitor, Size32 image,
                         uint32_t colour_depth);

struct MonitorRect {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// A display device's index made safe to index the monitor table: out of range becomes 0, and an
// empty entry gives way to the first non-empty one (unchanged when every entry is empty).
int32_t UsableMonitorIndex(const MonitorRect* table, int32_t index);

// The picture's aspect ratio, width / height; 1.0 when either side is not positive.
double AspectRatio(int32_t width, int32_t height);

struct SizingRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const SizingRect&) const = default;
};

// The window's edges under the system's dragged-edge codes (1 left ... 8 bottom right).
enum SizingEdge : int {
  kEdgeLeft = 1,
  kEdgeRight = 2,
  kEdgeTop = 3,
  kEdgeTopLeft = 4,
  kEdgeTopRight = 5,
  kEdgeBottom = 6,
  kEdgeBottomLeft = 7,
  kEdgeBottomRight = 8,
};

// Corrects the window rectangle being dragged by `edge` so that its client area (the rectangle
// less the frame's extra fx, fy) keeps the aspect ratio. Other edge codes leave it unchanged.
void CorrectSizingRect(int edge, int32_t fx, int32_t fy, double aspect, SizingRect* rect);

struct TrackLimits {
  Size32 min_track, max_track;  // window sizes, frame included
  Size32 largest_client;        // the largest client of the picture's shape on the monitor
};

// The smallest and largest window the user can drag to: a quarter of the image's shorter side up
// to the largest client of the picture's shape that fits the screen.
TrackLimits ComputeTrackLimits(int32_t image_width, int32_t image_height, int32_t screen_width,
                               int32_t screen_height, int32_t fx, int32_t fy);

// The client size a freely resized window snaps to: its client (capped by the screen) trimmed to
// the aspect ratio. A side that is not positive is 0 (the window is then not moved by it).
Size32 AspectClientSize(int32_t client_width, int32_t client_height, int32_t screen_width,
                        int32_t screen_height, double aspect);

}  // namespace qv
