// The Flash host's portable part (see flash_host.h).
#include "media/flash_host.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/message_box.h"
#include "foundation/sjis_text.h"
#include "foundation/window.h"

namespace qv {

FlashHostState gFlash;

// Only overwrites the record: a control or host window still held must be released first, or its
// pointer is lost.
void ResetFlashHostState() { gFlash = {}; }

std::string NormalizeFlashFileName(std::string_view name) {
  std::string stored(name);
  ToLowerPath(&stored);
  ReplaceCharSjis(&stored, '/', '\\');
  return stored;
}

// The caller's value is written only on success. Blanks are spaces and tabs, so a line break makes
// the text invalid.
bool ParseFlashInteger(std::string_view text, int64_t* value) {
  size_t pos = 0;
  const auto skip_blanks = [&] {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  };
  skip_blanks();
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const size_t digits_start = pos;
  // Gathered as a negative number, whose range holds the most negative integer too.
  int64_t result = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    const int digit = text[pos++] - '0';
    // Tests before multiplying, so the product cannot overflow. With -922337203685477580 gathered,
    // a digit 8 still fits and gives the minimum, while a 9 makes the limit -922337203685477579
    // and is refused.
    if (result < (kMin + digit) / 10) return false;
    result = result * 10 - digit;
  }
  // Refuses an empty text and a lone sign.
  if (pos == digits_start) return false;
  skip_blanks();
  if (pos != text.size()) return false;
  if (!negative) {
    // The minimum has no positive counterpart in 64 bits, so 9223372036854775808 is refused
    // without a minus sign.
    if (result == kMin) return false;
    result = -result;
  }
  *value = result;
  return true;
}

namespace {

// side x frame / image, truncated; the side as it is for an empty image side.
int32_t ScaleSide(int32_t side, int32_t frame, int32_t image) {
  if (image == 0) return side;
  // The product is taken in 64 bits because two 32-bit sides can exceed 32 bits. A side of 101
  // with frame 960 and image 640 gives 151.
  return static_cast<int32_t>(static_cast<int64_t>(side) * frame / image);
}

int32_t ScaleSideFloat(int32_t side, int32_t frame, int32_t image) {
  if (image == 0) return side;
  return static_cast<int32_t>(static_cast<double>(side) * frame / image);
}

}  // namespace

FlashRect FlashOpenRect(const FlashHostState& flash, int32_t image_width, int32_t image_height,
                        int32_t frame_width, int32_t frame_height, int32_t offset_x,
                        int32_t offset_y) {
  // The position is scaled as the size is: the movie keeps its place on the picture in a window
  // whose frame is larger than the picture, as it does after a resize.
  return {offset_x + ScaleSide(flash.x, frame_width, image_width),
          offset_y + ScaleSide(flash.y, frame_height, image_height),
          ScaleSide(flash.width, frame_width, image_width),
          ScaleSide(flash.height, frame_height, image_height)};
}

FlashRect FlashResizeRect(const FlashHostState& flash, double sx, double sy, int32_t image_width,
                          int32_t image_height, int32_t frame_width, int32_t frame_height,
                          int32_t client_width, int32_t client_height) {
  // Half the space left around the frame: client 1920 and frame 1440 give 240. It is negative when
  // the frame is larger than the client area.
  const int32_t ox = (client_width - frame_width) / 2;
  const int32_t oy = (client_height - frame_height) / 2;
  // The offset is added before truncation: x = 101 at scale 1.5 with offset 240 is 391.5, stored
  // as 391.
  return {static_cast<int32_t>(flash.x * sx + ox), static_cast<int32_t>(flash.y * sy + oy),
          ScaleSideFloat(flash.width, frame_width, image_width),
          ScaleSideFloat(flash.height, frame_height, image_height)};
}

void ReleaseFlashControl() {
  // The count decides whether there is anything to let go, so a repeated call does nothing.
  if (gFlash.references < 1) return;
  --gFlash.references;
  // Forgotten at once, so that no later call, nor a second release, reaches a freed control.
  void* control = gFlash.control;
  gFlash.control = nullptr;
  if (control) ReleaseFlashInterface(control);
}

// The control goes first because it lives inside the host window. Each half checks for itself, so
// this also works with only a window or with nothing open. The file name, rectangle and other
// fields stay as they were.
void ReleaseFlash() {
  ReleaseFlashControl();
  if (gFlash.host_window) DestroyFlashHostWindow(gFlash.host_window);
  gFlash.host_window = nullptr;
}

// The rectangle in gFlash is read but not changed, so each resize starts from image coordinates
// and rounding does not build up.
void RepositionFlashWindow(double sx, double sy) {
  if (!gFlash.host_window) return;
  const WindowRecord* main = gWindowRecords[0];
  // Without a main window record the image size is 0, which leaves the movie's size unscaled; its
  // position still follows sx and sy.
  const int32_t image_width = main ? main->width : 0;
  const int32_t image_height = main ? main->height : 0;
  MoveFlashHostWindow(
      gFlash.host_window,
      FlashResizeRect(gFlash, sx, sy, image_width, image_height, gFrame.width, gFrame.height,
                      gDisplay.client_width, gDisplay.client_height));
}

int64_t IsFlashPlaying() {
  if (gFlash.references < 1) return 0;
  bool playing = false;
  // A failed call counts as not playing.
  return FlashPlaying(gFlash.control, &playing) && playing ? 1 : 0;
}

int64_t GetFlashCurrentFrame() {
  if (gFlash.references < 1) return 0;
  int32_t frame = 0;
  return FlashCurrentFrame(gFlash.control, &frame) ? frame : 0;
}

int64_t GetFlashVariable(const std::string& name) {
  if (gFlash.references < 1) return 0;
  std::string text;
  int64_t value = 0;
  // Both steps must succeed: a missing variable and a text such as "1.5" end in the same message
  // box. A variable that really holds 0 returns 0 without one.
  if (FlashVariableText(gFlash.control, name, &text) && ParseFlashInteger(text, &value))
    return value;
  char message[512];
  // The output is bounded by the buffer, so a very long name cuts the message short.
  std::snprintf(message, sizeof message,
                "変数 %s が見つかりませんでした。\r\nルートの変数になっているか、"
                "また整数が格納されているか、\r\n確認してください。",
                name.c_str());
  ShowMessageBox("", message, kMbOk);
  return 0;
}

}  // namespace qv
