// The main window's sizing handlers on Windows, in one run: microseconds per step of a drag of a
// resizable 640 x 480 game's frame (the sizing correction, then the move with its size messages,
// as the system's sizing loop sends them) beside the same step of a plain window of the same style
// whose procedure has no handler, and beside the frame of a 60 Hz game; the size handler alone per
// step; and how often the frame buffer is reallocated per 100 drag steps, growing and shrinking.
// Rounds alternate so that both windows see the same machine.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "app/window_win32.h"
#include "bench/win/microseconds.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/startup.h"
#include "foundation/window.h"

namespace {

constexpr int kImageWidth = 640, kImageHeight = 480;
constexpr int kSteps = 100;  // steps per drag
constexpr int kRounds = 5;

// One drag as the system's sizing loop makes it: the window is asked for its track limits, then
// per step the right edge moves by `step` pixels, the window is asked to correct the rectangle
// (WM_SIZING) and is moved to it. Returns the microseconds per step.
double Drag(HWND window, int from_width, int step) {
  RECT start;
  GetWindowRect(window, &start);
  MINMAXINFO limits = {};
  SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  int i = 0;
  return MicrosecondsPer(kSteps, [&] {
    RECT rect = start;
    rect.right = start.left + from_width + step * ++i;
    SendMessageA(window, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&rect));
    SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
  });
}

// Puts the window back at the window size of a width x height client.
void Place(HWND window, int width, int height) {
  RECT rect = {0, 0, width, height};
  AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE, 0);
  SetWindowPos(window, nullptr, 40, 40, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int main() {
  using namespace qv;
  gEngineConfig.resizable = 1;
  gSystemCaps.screen_width = GetSystemMetrics(SM_CXSCREEN);
  gSystemCaps.screen_height = GetSystemMetrics(SM_CYSCREEN);
  if (CreateWindowRecords() != 0) return 1;
  WindowRecord* record = gWindowRecords[0];
  record->width = kImageWidth;
  record->height = kImageHeight;
  SetupWindowRecord(record, "sizing bench");
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (CreateGameWindow(record, instance, SW_HIDE, "qv_sizing_bench", record->title) != 1) return 1;
  HWND game = static_cast<HWND>(record->handle);
  WindowExists[0] = 1;
  gDisplay.client_width = gFrame.width = kImageWidth;
  gDisplay.client_height = gFrame.height = kImageHeight;
  if (ReallocFrameBuffer() != 0) return 1;
  // The same style without our handlers: what the system's own moves cost.
  WNDCLASSA plain_class = {};
  plain_class.lpfnWndProc = DefWindowProcA;
  plain_class.hInstance = instance;
  plain_class.lpszClassName = "qv_sizing_bench_plain";
  RegisterClassA(&plain_class);
  HWND plain = CreateWindowExA(0, plain_class.lpszClassName, "plain",
                               static_cast<DWORD>(GetWindowLongA(game, GWL_STYLE)), 40, 40, 100,
                               100, nullptr, nullptr, instance, nullptr);

  // From a 320-pixel client to the largest one of the picture's shape on the screen, and back.
  const int largest = std::min(gSystemCaps.screen_width, gSystemCaps.screen_height * 4 / 3);
  const int step = std::max(1, (largest - 320) / kSteps);
  RECT frame = {0, 0, 0, 0};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(game, GWL_STYLE)), FALSE, 0);
  const int fx = frame.right - frame.left;

  double ours = 0, theirs = 0, handler = 0, grow_reallocations = 0, shrink_reallocations = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Each drag starts from the buffer of the small window, as after a restart of the game.
    Place(game, 320, 240);
    ReallocFrameBuffer();
    uint32_t before = gFrame.reallocations;
    ours += Drag(game, 320 + fx, step);
    grow_reallocations += gFrame.reallocations - before;
    before = gFrame.reallocations;
    Drag(game, 320 + fx + step * kSteps, -step);
    shrink_reallocations += gFrame.reallocations - before;
    Place(plain, 320, 240);
    theirs += Drag(plain, 320 + fx, step);
    // The size handler alone, at each size of the drag (the window is already there).
    Place(game, 320, 240);
    for (int i = 1; i <= kSteps; ++i) {
      RECT rect;
      GetWindowRect(game, &rect);
      SetWindowPos(game, nullptr, 0, 0, 320 + fx + step * i, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
      handler += MicrosecondsPer(1, [&] { SendMessageA(game, WM_SIZE, SIZE_RESTORED, 0); });
    }
  }
  std::printf("drag of a %dx%d game's frame, %d steps of %d px:\n", kImageWidth, kImageHeight,
              kSteps, step);
  std::printf("  our window, one drag step:   %8.1f us\n", ours / kRounds);
  std::printf("  plain window, one drag step: %8.1f us (no handler)\n", theirs / kRounds);
  std::printf("  the size handler alone:      %8.1f us per WM_SIZE\n", handler / kRounds / kSteps);
  std::printf("  a frame at 60 Hz:            %8.1f us\n", 1e6 / 60);
  std::printf(
      "  frame buffer reallocations per 100 steps: %.1f growing, %.1f shrinking"
      " (from the small window's buffer)\n",
      grow_reallocations / kRounds * 100 / kSteps, shrink_reallocations / kRounds * 100 / kSteps);
  DestroyWindow(plain);
  record->close_mode = kCloseOnly;
  DestroyWindow(game);
  return 0;
}
