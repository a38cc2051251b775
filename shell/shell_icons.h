// What the engine hands the shell around the game: the mouse cursor (its shape, standard or made
// from a picture, and its position) and the notification-area icon with its tooltip.
//
// Cursors and icons made from pictures keep the picture's size and alpha. Whoever replaces one
// makes the new one current first and destroys the old one after, so the system never holds a
// destroyed handle as the class or current cursor, or as the icon it shows.
//
// The verbs are the platform's (shell_icons_win32.cpp; shell_icons_null.cpp records what it was
// asked in gHeadlessShellIcons). Cursor calls run on the window thread: the cursor belongs to the
// thread that owns the windows.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct WindowRecord;

using IconHandle = uintptr_t;  // a cursor or an icon; 0 is none

// The tooltip field: 63 bytes and the NUL. A longer tooltip is cut at a character boundary.
inline constexpr size_t kTrayTooltipBytes = 63;
// The tooltip the tray command keeps between calls: 287 bytes and the NUL.
inline constexpr size_t kTrayKeptTooltipBytes = 287;
// The notification-area icon's identifier, and the message its clicks arrive with (WM_USER + 10).
inline constexpr uint32_t kTrayIconId = 123;
inline constexpr uint32_t kTrayIconMessage = 0x0400 + 10;
// The tray icon made from a picture is 16 x 16.
inline constexpr int32_t kTrayIconSide = 16;
// A picture larger than this on either side makes no cursor: it is refused as the system's
// bitmaps would be.
inline constexpr int32_t kMaxIconSide = 8192;

struct CursorShapeState {
  IconHandle custom_cursor = 0;  // CustomCursor: the cursor last made from a picture
};

struct TrayIconState {
  uint8_t shown = 0;           // TrayIconShown
  std::string tooltip;         // TrayTooltip, at most kTrayKeptTooltipBytes
  IconHandle custom_icon = 0;  // the icon last made from a picture
};

extern CursorShapeState gCursorShape;
extern TrayIconState gTrayIcon;

// Why a cursor or an icon could not be made from a picture.
enum class IconFailure : uint8_t { kNone, kBitmaps, kIcon };

// The picture's pixels: 32-bit BGRA rows, top-down, width x 4 bytes each (null: an empty picture,
// left transparent).
struct IconPicture {
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

// Makes a cursor (hotspot x, y) or an icon of the picture's size with its alpha, on the device
// context of the window (the screen's when it has none). 0 and *failure when the bitmaps or the
// cursor cannot be made; nothing is left behind either way but the result.
IconHandle MakePictureIcon(const WindowRecord* window, const IconPicture& picture, bool cursor,
                           uint16_t hotspot_x, uint16_t hotspot_y, IconFailure* failure);
void DestroyPictureIcon(IconHandle icon, bool cursor);
// MakePictureIcon with the box that tells the player what failed ("CURSOR ..." or "ICON ...").
IconHandle MakeReportedIcon(const WindowRecord* window, const IconPicture& picture, bool cursor,
                            uint16_t hotspot_x, uint16_t hotspot_y);

// Makes the cursor window 0's class cursor and the current cursor.
void UseCursor(IconHandle cursor);
// The system's standard cursor of this resource number as UseCursor does; false when the system
// has no such cursor: the class cursor stays, and none shows until the mouse moves.
bool UseStandardCursor(uint32_t resource);

// The cursor's position in the window's client area, and putting it at a client position.
// False when the window has no handle.
bool CursorClientPosition(const WindowRecord& window, int32_t* x, int32_t* y);
bool PlaceCursorInClient(const WindowRecord& window, int32_t x, int32_t y);

// The notification-area icon of window 0: added (or changed when `replace`), with the icon (0: the
// program's icon) and the tooltip. False when the shell refused it.
bool ShowTrayIcon(bool replace, IconHandle icon, const std::string& tooltip);
void DeleteTrayIcon();
// Removes the icon when it is shown and destroys the icon made for it. Also when window 0 is
// destroyed.
void TrayIconRemove();

// Headless twin only: what the verbs were asked.
struct HeadlessShellIcons {
  uint32_t made = 0;                           // cursors and icons made from pictures
  uint32_t destroyed = 0;                      // ... and destroyed
  IconFailure fail_next = IconFailure::kNone;  // the next make fails so (tests)
  IconHandle current_cursor = 0;  // UseCursor's, or 0x10000 + the standard cursor's resource
  IconHandle destroyed_while_current = 0;  // a cursor destroyed while still current (a fault)
  int32_t last_width = 0, last_height = 0;
  uint16_t last_hotspot_x = 0, last_hotspot_y = 0;
  uint32_t tray_adds = 0, tray_changes = 0, tray_deletes = 0;
  IconHandle tray_icon = 0;
  std::string tray_tooltip;
};
extern HeadlessShellIcons gHeadlessShellIcons;

// Forgets the states (and, headless, the record); the handles die with the process.
void ResetShellIcons();
// The platform's part of it.
void ResetShellIconDevice();

}  // namespace qv
