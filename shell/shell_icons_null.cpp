// Headless twin of the cursor and the notification-area icon: handles are counted, never made, and
// what the verbs were asked is kept in gHeadlessShellIcons for tests. The cursor moves the platform
// record's cursor; a window's client area starts at its record's position.
#include "foundation/platform.h"
#include "foundation/window.h"
#include "shell/shell_icons.h"

namespace qv {

HeadlessShellIcons gHeadlessShellIcons;

namespace {

IconHandle NextHandle = 1;

// Standard cursors are told apart from made ones by this offset.
constexpr IconHandle kStandardCursorBase = 0x10000;

}  // namespace

IconHandle MakePictureIcon(const WindowRecord*, const IconPicture& picture, bool,
                           uint16_t hotspot_x, uint16_t hotspot_y, IconFailure* failure) {
  HeadlessShellIcons& shell = gHeadlessShellIcons;
  *failure = shell.fail_next;
  shell.fail_next = IconFailure::kNone;
  if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxIconSide ||
      picture.height > kMaxIconSide)
    *failure = IconFailure::kBitmaps;
  if (*failure != IconFailure::kNone) return 0;
  shell.last_width = picture.width;
  shell.last_height = picture.height;
  shell.last_hotspot_x = hotspot_x;
  shell.last_hotspot_y = hotspot_y;
  ++shell.made;
  return NextHandle++;
}

void DestroyPictureIcon(IconHandle icon, bool) {
  if (!icon) return;
  HeadlessShellIcons& shell = gHeadlessShellIcons;
  if (icon == shell.current_cursor || icon == shell.tray_icon) shell.destroyed_while_current = icon;
  ++shell.destroyed;
}

void UseCursor(IconHandle cursor) { gHeadlessShellIcons.current_cursor = cursor; }

bool UseStandardCursor(uint32_t resource) {
  gHeadlessShellIcons.current_cursor = kStandardCursorBase + resource;
  return true;
}

bool CursorClientPosition(const WindowRecord& window, int32_t* x, int32_t* y) {
  if (!window.handle) return false;
  CursorScreenPosition(x, y);
  *x -= window.x;
  *y -= window.y;
  return true;
}

bool PlaceCursorInClient(const WindowRecord& window, int32_t x, int32_t y) {
  if (!window.handle) return false;
  gHeadlessPlatform.cursor_x = window.x + x;
  gHeadlessPlatform.cursor_y = window.y + y;
  return true;
}

bool ShowTrayIcon(bool replace, IconHandle icon, const std::string& tooltip) {
  HeadlessShellIcons& shell = gHeadlessShellIcons;
  ++(replace ? shell.tray_changes : shell.tray_adds);
  shell.tray_icon = icon;
  shell.tray_tooltip = tooltip;
  return true;
}

void ResetShellIconDevice() {
  gHeadlessShellIcons = HeadlessShellIcons();
  NextHandle = 1;
}

void DeleteTrayIcon() {
  HeadlessShellIcons& shell = gHeadlessShellIcons;
  ++shell.tray_deletes;
  shell.tray_icon = 0;
  shell.tray_tooltip.clear();
}

}  // namespace qv
