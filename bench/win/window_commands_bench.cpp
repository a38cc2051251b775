// The costs a game meets when a script makes a sub-window or a cursor on Windows, in one run:
// milliseconds to make (and close) a sub-window; to make (and destroy) a 256 x 256 cursor with its
// alpha, and to make it the window's class and current cursor in place of the previous one; each
// beside the frame of a 60 Hz game.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "app/window_verbs.h"
#include "app/window_win32.h"
#include "commands/shell_icon_commands.h"
#include "foundation/win32_state.h"
#include "foundation/window.h"
#include "microseconds.h"
#include "shell/shell_icons.h"

int main() {
  using namespace qv;
  HWND window = MakeBenchMainWindow("cursor bench");
  if (!window) return 1;
  WindowRecord* record = gWindowRecords[0];
  gWin32.main_window = window;
  // A sub-window as the window command makes one from its title: shown, then closed again.
  WindowRecord* sub = gWindowRecords[1];
  std::snprintf(sub->title, sizeof sub->title, "sub");
  sub->width = sub->height = 128;
  sub->close_mode = kCloseOnly;  // closing it alone does not end the program
  constexpr int kWindows = 20;
  double sub_window = 0, bare_window = 0;
  constexpr int kSide = 256;
  std::vector<uint8_t> pixels(kSide * kSide * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  const IconPicture picture = {pixels.data(), kSide, kSide};

  constexpr int kRounds = 5, kCursors = 40;
  double make = 0, replace = 0;
  for (int round = 0; round < kRounds; ++round) {
    sub_window += MillisecondsPer(kWindows, [&] {
      if (CreateScriptWindow(sub, "bench_sub_1")) DestroyWindow(WindowHandle(sub));
    });
    // The anchor: a bare framed window of the same size, shown and destroyed.
    bare_window += MillisecondsPer(kWindows, [&] {
      HWND bare = CreateWindowExA(0, "STATIC", "bare", WS_OVERLAPPEDWINDOW, 0, 0, 128, 128, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
      ShowWindow(bare, SW_SHOW);
      DestroyWindow(bare);
    });
    make += MillisecondsPer(
        kCursors, [&] { DestroyPictureIcon(MakeReportedIcon(record, picture, true, 0, 0), true); });
    replace += MillisecondsPer(
        kCursors, [&] { SetCustomCursor(MakeReportedIcon(record, picture, true, 128, 128)); });
  }
  std::printf(
      "sub-window: %.3f ms to make and close (a bare window %.3f ms); 60 Hz frame 16.7 ms\n",
      sub_window / kRounds, bare_window / kRounds);
  std::printf(
      "cursor 256x256: %.3f ms to make, %.3f ms to make and use in place of the last; "
      "60 Hz frame 16.7 ms\n",
      make / kRounds, replace / kRounds);
  SetCustomCursor(0);
  DestroyWindow(window);
  return 0;
}
