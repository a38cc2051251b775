/*
 * Owns the table of window records and the window state shared with the message handling, and
 * computes the parts that need no system calls. CreateWindowRecords must run first; a record then
 * gets its width and height, and SetupWindowRecord derives the client rectangle and bitmap header
 * from them.
 */
#include "foundation/window.h"

#include <cstring>
#include <new>

#include "foundation/object_tree.h"
#include "foundation/sjis_text.h"

namespace qv {

std::array<WindowRecord*, kWindowCount> gWindowRecords = {};
std::array<int32_t, kWindowCount> WindowExists = {-1, -1, -1, -1};
WindowEvents gWindowEvents;
DroppedFileList DroppedFiles;
WindowControlState gWindowControl;

int CreateWindowRecords() {
  for (int32_t index = 0; index < kWindowCount; ++index) {
    WindowExists[index] = -1;
    // A record that already exists is reused, so a repeated call resets it in place and pointers
    // to it stay valid.
    if (!gWindowRecords[index]) {
      gWindowRecords[index] = new (std::nothrow) WindowRecord{};
      if (!gWindowRecords[index]) return -1;
    }
    ResetWindowRecord(gWindowRecords[index], index);
  }
  return 0;
}

void FreeWindowRecords() {
  for (WindowRecord*& record : gWindowRecords) {
    delete record;
    record = nullptr;
  }
  WindowExists = {-1, -1, -1, -1};
}

void ResetWindowState() {
  FreeWindowRecords();
  gWindowEvents = WindowEvents();
  DroppedFiles = DroppedFileList();
  gWindowControl = WindowControlState();
}

// Position, size, title and handle are left as they were. The mouse movement and wheel values
// cleared at the end belong to all windows, so resetting one record drops them for every window.
void ResetWindowRecord(WindowRecord* record, int32_t index) {
  record->index = index;
  record->shown = 0;
  record->opacity = 0;
  record->active = 0;
  record->layer_root = nullptr;
  record->menu_path[0] = '\0';
  record->presented = 0;
  record->class_registered = 0;
  record->auto_hide_armed = 0;
  record->auto_hide_time = 0;
  gWindowEvents.mouse_moved = 0;
  gWindowEvents.wheel_delta = 0;
}

void SetupWindowBitmapInfo(WindowRecord* record) {
  record->bitmap_info = WindowBitmapInfo{};
  // Counts the header alone, without the spare colour entry that follows it.
  record->bitmap_info.size = 40;
  record->bitmap_info.width = record->width;
  record->bitmap_info.height = record->height;  // positive: rows bottom-up
  record->bitmap_info.planes = 1;
  record->bitmap_info.bit_count = 32;
}

int SetupWindowRecord(WindowRecord* record, std::string_view title) {
  record->client_rect[0] = 0;
  record->client_rect[1] = 0;
  record->client_rect[2] = record->width;
  record->client_rect[3] = record->height;
  SetupWindowBitmapInfo(record);
  CopySjisField(record->title, sizeof record->title, title);
  // Sub-windows count as shown from here on, while window 0 keeps the value it had.
  record->shown = record->index > 0 ? 1 : record->shown;
  record->opacity = 256;
  record->close_mode = kCloseConfirm;
  record->minimize_allowed = 1;
  record->maximize_allowed = record->index == 0 ? 1 : 0;
  record->reshow_on_move = 1;
  record->reshow_on_button = 1;
  record->reshow_on_wheel = 1;
  return 0;
}

void AppendFolderMark(char* name, size_t capacity) {
  if (capacity < 2) return;
  size_t length = strnlen(name, capacity - 1);
  // The mark and the NUL need two bytes. With a capacity of 521, a 519-byte name just fits; one of
  // 520 bytes is cut to at most 519, and to 518 if the cut would split a double-byte character.
  if (length + 2 > capacity) {
    std::string cut(name, length);
    TruncateSjis(&cut, capacity - 2);
    length = cut.size();
  }
  name[length] = '\\';
  name[length + 1] = '\0';
}

// Halving the area's extent before adding the origin keeps the result right on monitors whose work
// area does not start at 0. A window larger than the area starts outside it: width 1000 on 0 to
// 800 gives 400 - 500 = -100.
void CenterOnWorkArea(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                      int32_t height, int32_t* x, int32_t* y) {
  *x = left + (right - left) / 2 - width / 2;
  *y = top + (bottom - top) / 2 - height / 2;
}

}  // namespace qv
