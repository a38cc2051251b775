// The main window of a game whose picture has the given size, made as start-up makes it, for the
// tests that drive the main window's display and sizing code.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "app/window_win32.h"
#include "foundation/window.h"

namespace qv {

// Fills the window records and makes window 0 (shown or hidden by `show`); *out gets its record.
inline void MakeMainWindow(int32_t width, int32_t height, const char* title, const char* class_name,
                           int show, WindowRecord** out) {
  ASSERT_EQ(CreateWindowRecords(), 0);
  WindowRecord* record = gWindowRecords[0];
  record->width = width;
  record->height = height;
  SetupWindowRecord(record, title);
  ASSERT_EQ(CreateGameWindow(record, GetModuleHandleA(nullptr), show, class_name, record->title),
            1);
  WindowExists[0] = 1;
  *out = record;
}

}  // namespace qv
