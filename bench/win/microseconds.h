// The clock of the Windows benchmarks, and their stand-in main window. The clock: the mean time of
// one call of a piece of work, measured with the performance counter over COUNT calls.
#pragma once

#include <windows.h>

#include "foundation/window.h"

template <typename Work>
double MicrosecondsPer(int count, Work work) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < count; ++i) work();
  QueryPerformanceCounter(&end);
  return 1e6 * static_cast<double>(end.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart) / count;
}

template <typename Work>
double MillisecondsPer(int count, Work work) {
  return MicrosecondsPer(count, work) / 1000;
}

// A visible 320 x 240 window standing in for the game's main window (record 0), for benchmarks
// that need a window of their own. nullptr when the records cannot be made.
inline HWND MakeBenchMainWindow(const char* title) {
  if (qv::CreateWindowRecords() != 0) return nullptr;
  HWND window = CreateWindowExA(0, "STATIC", title, WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  qv::gWindowRecords[0]->handle = window;
  return window;
}
