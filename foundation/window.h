// The four game windows: window 0 is the main window made at start-up, 1 to 3 are sub-windows that
// scripts create. Each is described by one WindowRecord in a table of four heap records that live
// for the whole run; WindowExists says which of them currently has a Win32 window. The window
// procedure (window_proc_win32.cpp) turns messages into the event values below, which the frame and
// the scripts poll. The records' portable parts (sizes, title, bitmap header) live here so that
// they are tested natively; creation and messages are in the *_win32.cpp files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct ObjectNode;

inline constexpr int kWindowCount = 4;
// The title field: 262 bytes and the NUL. Longer titles are cut at a character boundary.
inline constexpr size_t kWindowTitleBytes = 262;
// The menu path field: 255 bytes and the NUL.
inline constexpr size_t kWindowMenuPathBytes = 255;
// Identifier of the "ウィンドウサイズ初期化" item heading window 0's system menu.
inline constexpr uint32_t kSystemMenuResetItem = 30001;
// The icon resource every window class shows.
inline constexpr int kWindowIconResource = 10001;
// A dropped name's buffer: the longest name the shell hands over, its NUL, and room for the '\'
// that marks a folder.
inline constexpr size_t kDroppedNameBytes = 521;
// More names than this in one drop are not kept.
inline constexpr uint32_t kMaxDroppedFiles = 65536;

// Laid out as Win32's BITMAPINFO (a 40-byte header and one spare colour entry), which the Windows
// layer checks at compile time, so the frame is blitted with it directly.
struct WindowBitmapInfo {
  uint32_t size;
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bit_count;
  uint32_t compression;  // 0 = BI_RGB
  uint32_t size_image;
  int32_t x_pels_per_meter;
  int32_t y_pels_per_meter;
  uint32_t colours_used;
  uint32_t colours_important;
  uint8_t spare_colour[4];
};

// What closing a window does (the window procedure's SC_CLOSE).
enum WindowCloseMode : int8_t {
  kCloseAsks = 0,     // only reported to the scripts
  kCloseConfirm = 1,  // asks the player, then ends the program
  kCloseEnds = 2,     // ends the program; also any value other than 0, 1 and 3
  kCloseOnly = 3,     // closes this window; the program goes on
};

struct WindowRecord {
  int32_t index;
  int32_t x, y;
  int32_t width, height;  // the image size, also the client size when unscaled
  uint32_t opacity;
  int8_t shown;
  uint8_t class_registered;
  int8_t close_mode;
  uint8_t maximize_allowed;
  uint8_t minimize_allowed;
  char title[kWindowTitleBytes + 1];
  ObjectNode* layer_root;
  char menu_path[kWindowMenuPathBytes + 1];
  uint8_t presented;
  int32_t client_rect[4];  // left, top, right, bottom
  void* handle;            // HWND
  uint8_t active;
  int32_t cursor_x, cursor_y;
  uint8_t outside_image;
  uint8_t outside_client;
  uint8_t reshow_on_move, reshow_on_button, reshow_on_wheel;
  uint8_t auto_hide_armed;
  uint32_t auto_hide_time;
  WindowBitmapInfo bitmap_info;
};

extern std::array<WindowRecord*, kWindowCount> gWindowRecords;
// -1 while a window does not exist, 1 once it does.
extern std::array<int32_t, kWindowCount> WindowExists;

// Values the window procedure writes and the frame and the scripts read. Scripts consume and clear
// the event bytes; the input poll clears the mouse values.
struct WindowEvents {
  uint8_t maximize_request = 0;    // window index + 1
  uint8_t minimize_request = 0;    // window index + 1
  uint8_t close_request = 0;       // 1: a window with close mode 0 was closed by the player
  uint8_t title_double_click = 0;  // window index + 1
  int64_t menu_command_id = 0;
  int32_t last_key_down = 0;
  int32_t last_mouse_button = 0;  // 1 left, 2 right, 4 middle
  uint8_t mouse_moved = 0;        // 0x80 on a mouse move
  int16_t wheel_delta = 0;
  uint8_t drag_request = 0;  // window index + 1
  uint32_t drag_point = 0;
};

extern WindowEvents gWindowEvents;

// Settings of the window command that the window procedure reads.
struct WindowControlState {
  uint8_t hit_test_enabled = 0;          // HitTestEnabled: a left press may start a drag
  ObjectNode* hit_test_layer = nullptr;  // HitTestLayer: whose non-black pixels start it
  uint8_t screen_saver_block = 1;        // ScreenSaverBlock: the system's screen saver is held off
};

extern WindowControlState gWindowControl;

// The names dropped last, replaced by each drop under the EngineLock.
struct DroppedFileList {
  uint32_t count = 0;
  std::vector<std::array<char, kDroppedNameBytes>> names;
};

extern DroppedFileList DroppedFiles;

// What the system says of a window: its rectangle on the screen, the size of its client area and
// whether it is minimised. The headless twin answers from the record: the rectangle at its position
// with its image size, the client rectangle it keeps, minimised as the platform record says.
struct WindowGeometry {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t client_width = 0, client_height = 0;
  bool minimised = false;
};
// False when the record has no window to ask.
bool QueryWindowGeometry(const WindowRecord& record, WindowGeometry* geometry);

// Frees the window records and clears the events, the window command's settings and the dropped
// names.
void ResetWindowState();

// Allocates and resets the four records, every window marked absent. 0, or -1 when a record cannot
// be allocated.
int CreateWindowRecords();
// Frees the records (tests; the run keeps them to its end).
void FreeWindowRecords();
void ResetWindowRecord(WindowRecord* record, int32_t index);
// Prepares a record whose width and height are set. Always 0.
int SetupWindowRecord(WindowRecord* record, std::string_view title);
void SetupWindowBitmapInfo(WindowRecord* record);
// Appends the '\' that marks a dropped folder; a name that fills its buffer loses its last
// character (whole, never half of a double-byte one) to make room.
void AppendFolderMark(char* name, size_t capacity);
// The position that centres a width x height window on the work area; each division truncates.
void CenterOnWorkArea(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                      int32_t height, int32_t* x, int32_t* y);

}  // namespace qv
