#include <windows.h>

#include "foundation/platform.h"
#include "foundation/win32_state.h"

namespace qv {

void ResetPlatformState() {}

// The active byte follows WM_ACTIVATE, and the input poll clears it while the window is minimised.
bool MainWindowActive() { return gWindowRecords[0] != nullptr && gWindowRecords[0]->active != 0; }

void CursorScreenPosition(int32_t* x, int32_t* y) {
  POINT point = {};
  GetCursorPos(&point);
  *x = point.x;
  *y = point.y;
}

void LocalTimeNow(LocalTime* time) {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  time->year = now.wYear;
  time->month = now.wMonth;
  time->day = now.wDay;
  time->day_of_week = now.wDayOfWeek;
  time->hour = now.wHour;
  time->minute = now.wMinute;
  time->second = now.wSecond;
  time->milliseconds = now.wMilliseconds;
}

void ReadMemoryStatus(MemoryStatus* status) {
  // The plain call, not the Ex one: a 32-bit program is told at most what it can address, and
  // scripts compare these figures with what such a program sees.
  MEMORYSTATUS memory = {};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatus(&memory);
  status->total_bytes = memory.dwTotalPhys;
  status->available_bytes = memory.dwAvailPhys;
  status->load_percent = memory.dwMemoryLoad;
}

void SetThreadIdealProcessorHint(int processor) {
  SetThreadIdealProcessor(GetCurrentThread(), static_cast<DWORD>(processor));
}

void SetThreadPriorityBelowNormal() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace qv
