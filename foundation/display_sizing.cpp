/*
 * Turns image, client, screen and monitor measurements into the sizes used for the frame, the
 * window and the display mode. No state is kept between calls: results depend on the arguments
 * alone, and CorrectSizingRect edits the caller's rectangle in place. Wide intermediate results
 * are brought back to 32 bits through Saturate for integers and TruncToInt for doubles.
 * CorrectSizingRect and AspectClientSize divide by the aspect they are given, so it must not be
 * zero; AspectRatio supplies a positive one.
 */
#include "foundation/display_sizing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/picture_size.h"

namespace qv {

namespace {

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// trunc(value) as an i32, saturated; NaN becomes 0.
int32_t TruncToInt(double value) {
  // NaN is the one value unequal to itself. It has to be caught first, because both range tests
  // below are false for it and the cast would then be undefined.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Fit inside (fill false) or fill (fill true) the client with the image's aspect ratio.
Size32 KeepAspect(const FrameChoice& c, bool fill) {
  const int64_t iw = c.image_width, ih = c.image_height;
  const int64_t cw = c.client_width, ch = c.client_height;
  // The height the client would need to show the image at full client width. An 800x600 image in a
  // 1920x1080 client needs 1440, more than 1080, so fitting goes by height and gives 1440x1080,
  // while filling goes by width and gives 1920x1440.
  const double taller =
      static_cast<double>(cw) * static_cast<double>(ih) / static_cast<double>(iw == 0 ? 1 : iw);
  const bool client_taller = static_cast<double>(ch) > taller;
  const int64_t width_from_height = ih == 0 ? ch : ch * iw / ih;
  const int64_t height_from_width = iw == 0 ? cw : cw * ih / iw;
  if (client_taller != fill) return {Saturate(cw), Saturate(height_from_width)};
  return {Saturate(width_from_height), Saturate(ch)};
}

}  // namespace

Size32 ChooseFrameSize(const FrameChoice& c) {
  Size32 frame;
  // Tested before the other modes, so fit_inside overrides fill and stretch.
  if (c.scaling_mode == 1 || c.fit_inside) {
    frame = KeepAspect(c, false);
  } else if (c.scaling_mode == 2) {
    return KeepAspect(c, true);  // the frame may be larger than the client and the screen
  } else if (c.scaling_mode == 3) {
    frame = {c.client_width, c.client_height};
  } else {
    frame = {c.image_width, c.image_height};
  }
  // One side too large is enough to replace both: an unscaled 2000x1000 image on a 1920x1080
  // screen gives 960x540, which has the screen's shape and not the image's.
  if (frame.width > c.screen_width || frame.height > c.screen_height)
    frame = {c.screen_width / 2, c.screen_height / 2};
  return frame;
}

bool FrameSizeAllowed(int32_t width, int32_t height) {
  return width <= kMaxImageWidth && height <= kMaxImageWidth;
}

Size32 ChooseDisplayMode(const DisplayModeEntry* modes, size_t count, Size32 monitor, Size32 image,
                         uint32_t colour_depth) {
  if (monitor.width <= 0 || monitor.height <= 0) return monitor;
  // Integer division makes the match exact on the truncated value: 1920x1080 and 1280x720 both
  // give 1777, but 1366x768 gives 1778 and is passed over on such a monitor.
  const uint64_t key = 1000 * static_cast<uint64_t>(monitor.width) / monitor.height;
  uint32_t best_w = 0x7FFFFFFF, best_h = 0x7FFFFFFF;
  bool found = false;
  for (size_t i = 0; i < count && key > 0; ++i) {
    const DisplayModeEntry& m = modes[i];
    if (m.height == 0 || 1000 * static_cast<uint64_t>(m.width) / m.height != key) continue;
    if (static_cast<int64_t>(m.width) < image.width ||
        static_cast<int64_t>(m.height) < image.height)
      continue;
    // A mode replaces the best so far only when smaller on both sides, so among equal sizes the
    // first listed wins. The starting bound also keeps the chosen sides within int32_t for the
    // casts at the end.
    if (m.bits_per_pixel != colour_depth || m.width >= best_w || m.height >= best_h) continue;
    best_w = m.width;
    best_h = m.height;
    found = true;
  }
  if (!found) return monitor;
  return {static_cast<int32_t>(best_w), static_cast<int32_t>(best_h)};
}

int32_t UsableMonitorIndex(const MonitorRect* table, int32_t index) {
  // The index is brought into range before the first read; the table must hold
  // kMonitorTableEntries entries.
  if (index < 0 || index >= kMonitorTableEntries) index = 0;
  if (table[index].width != 0 && table[index].height != 0) return index;
  for (int32_t i = 0; i < kMonitorTableEntries; ++i)
    if (table[i].width != 0 && table[i].height != 0) return i;
  return index;
}

double AspectRatio(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 1.0;
  return static_cast<double>(width) / height;
}

void CorrectSizingRect(int edge, int32_t fx, int32_t fy, double aspect, SizingRect* r) {
  const int64_t cw = int64_t{r->right} - r->left - fx;
  const int64_t ch = int64_t{r->bottom} - r->top - fy;
  // dw is the width change that would suit the present height, dh the height change that would
  // suit the present width; adding 0.5 rounds positive sizes to nearest. For a client of 800x500
  // at aspect 1.25, dw is 625 - 800 = -175 and dh is 640 - 500 = 140.
  const int64_t dw = int64_t{TruncToInt(static_cast<double>(ch) * aspect + 0.5)} - cw;
  const int64_t dh = int64_t{TruncToInt(static_cast<double>(cw) / aspect + 0.5)} - ch;
  auto grow = [](int32_t* side, int64_t by) { *side = Saturate(*side + by); };
  switch (edge) {
    case kEdgeLeft:
    case kEdgeRight:
      grow(&r->bottom, dh);
      break;
    case kEdgeTop:
    case kEdgeBottom:
      grow(&r->right, dw);
      break;
    // A corner drag moves a side that meets at that corner, so the opposite corner stays put. It
    // widens when the client is too narrow and otherwise adjusts the height, so rounding aside the
    // window grows: with dw -175 and dh 140, the height changes by 140.
    case kEdgeTopLeft:
      dw > 0 ? grow(&r->left, -dw) : grow(&r->top, -dh);
      break;
    case kEdgeTopRight:
      dw > 0 ? grow(&r->right, dw) : grow(&r->top, -dh);
      break;
    case kEdgeBottomLeft:
      dw > 0 ? grow(&r->left, -dw) : grow(&r->bottom, dh);
      break;
    case kEdgeBottomRight:
      dw > 0 ? grow(&r->right, dw) : grow(&r->bottom, dh);
      break;
    default:
      break;
  }
}

TrackLimits ComputeTrackLimits(int32_t image_width, int32_t image_height, int32_t screen_width,
                               int32_t screen_height, int32_t fx, int32_t fy) {
  const double a = AspectRatio(image_width, image_height);
  Size32 largest{screen_width, TruncToInt(screen_width / a)};
  // Full screen width is tried first, and the height takes over when that is too tall. A 1000x800
  // image on 1920x1080 would need 1536 rows, so the largest client is 1350x1080.
  if (screen_width / a > screen_height) largest = {TruncToInt(screen_height * a), screen_height};
  const int32_t quarter = std::min(image_width, image_height) / 4;
  TrackLimits limits;
  limits.largest_client = largest;
  // The quarter serves as the height and the width follows from the aspect: 1000x800 gives a
  // 250x200 client before the frame's extra is added.
  limits.min_track = {Saturate(int64_t{TruncToInt(quarter * a)} + fx),
                      Saturate(int64_t{quarter} + fy)};
  // Both sides of the largest client: a portrait picture's height is its longer side.
  limits.max_track = {Saturate(int64_t{largest.width} + fx),
                      Saturate(int64_t{largest.height} + fy)};
  return limits;
}

Size32 AspectClientSize(int32_t client_width, int32_t client_height, int32_t screen_width,
                        int32_t screen_height, double aspect) {
  const int32_t cw = std::min(client_width, screen_width);
  const int32_t ch = std::min(client_height, screen_height);
  const double b = ch == 0 ? 1.0 : static_cast<double>(cw) / ch;
  // Only the side that is too long for the aspect is cut: 1000x600 at 1.25 becomes 750x600, and
  // 1000x900 becomes 1000x800.
  Size32 size = b > aspect ? Size32{TruncToInt(ch * aspect + 0.5), ch}
                           : Size32{cw, TruncToInt(cw / aspect + 0.5)};
  if (size.width < 0) size.width = 0;
  if (size.height < 0) size.height = 0;
  return size;
}

}  // namespace qv
