// The portable side of the cursor and the notification-area icon: the states, the reports of a
// picture that makes no cursor or icon, and the tray icon's removal.
#include "shell/shell_icons.h"

#include "foundation/message_box.h"

namespace qv {

CursorShapeState gCursorShape;
TrayIconState gTrayIcon;

IconHandle MakeReportedIcon(const WindowRecord* window, const IconPicture& picture, bool cursor,
                            uint16_t hotspot_x, uint16_t hotspot_y) {
  IconFailure failure = IconFailure::kNone;
  const IconHandle icon = MakePictureIcon(window, picture, cursor, hotspot_x, hotspot_y, &failure);
  if (failure == IconFailure::kBitmaps)
    ShowMessageBox(
        nullptr, cursor ? "CURSOR CreateDIBSection エラー" : "ICON CreateDIBSection エラー", kMbOk);
  else if (failure == IconFailure::kIcon)
    ShowMessageBox(nullptr,
                   cursor ? "CURSOR CreateIconIndirect エラー" : "ICON CreateIconIndirect エラー",
                   kMbOk);
  return icon;
}

void TrayIconRemove() {
  if (!gTrayIcon.shown) return;
  gTrayIcon.shown = 0;
  DeleteTrayIcon();
  DestroyPictureIcon(gTrayIcon.custom_icon, false);
  gTrayIcon.custom_icon = 0;
}

void ResetShellIcons() {
  gCursorShape = CursorShapeState();
  gTrayIcon = TrayIconState();
  ResetShellIconDevice();
}

}  // namespace qv
