// The clock of the Windows benchmarks: the mean time of one call of a piece of work, measured with
// the performance counter over COUNT calls.
#pragma once

#include <windows.h>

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
