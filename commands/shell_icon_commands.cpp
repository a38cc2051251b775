#include "commands/shell_icon_commands.h"

#include <cstdio>
#include <string>

#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/message_box.h"
#include "foundation/object_tree.h"
#include "foundation/sjis_text.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "input/input.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "shell/menu_build.h"

namespace qv {

namespace {

// The cursor modes.
constexpr int64_t kCursorHidden = 0;
constexpr int64_t kCursorAutoHides = 1;
constexpr int64_t kCursorAlwaysShown = 2;

// The picture the path argument names (an object or a folder): *node null when there is none.
// False after a reported path error.
bool FindPicture(uint32_t arg_id, ObjectNode** node) {
  std::string path;
  if (ResolveObjectPath(&path, ArgById(arg_id)->text, gObjects.layers.current_folder, false) < 0)
    return false;
  *node = FindObjectByPath(&gObjects.layers.root, path, FindMode::kEither);
  return !StopRequested();  // a folder on the way is missing
}

IconPicture PictureOf(const ObjectNode* node) {
  IconPicture picture;
  if (const ImagePayload* image = node ? PayloadOf(node) : nullptr) {
    picture.pixels = image->pixels;
    picture.width = image->width;
    picture.height = image->height;
  }
  return picture;
}

void SetCursorMode(int64_t mode, WindowRecord* main) {
  uint8_t unused_armed = 0;
  uint8_t& armed = main ? main->auto_hide_armed : unused_armed;
  if (mode == kCursorHidden) {
    CursorRequestHide();
    armed = 0;
    gCursor.auto_hide = 0;
  } else if (mode == kCursorAutoHides) {
    if (!armed && !gCursor.visible) CursorRequestShow();
    gCursor.auto_hide = 1;
  } else if (mode == kCursorAlwaysShown) {
    CursorRequestShow();
    armed = 0;
    gCursor.auto_hide = 0;
  }
}

// Puts the cursor over the picture's pixel the x and y arguments name (either alone keeps the
// other coordinate) and keeps them as window 0's cursor position.
void MoveCursor(WindowRecord* main, const BoundArg* x, const BoundArg* y) {
  int32_t client_x = 0, client_y = 0;
  if (!main || !CursorClientPosition(*main, &client_x, &client_y)) return;
  if (x) {
    main->cursor_x = static_cast<int32_t>(x->value);
    client_x = PictureToClient(x->value, gFrame.width, main->width, gFrame.present_offset_x);
  }
  if (y) {
    main->cursor_y = static_cast<int32_t>(y->value);
    client_y = PictureToClient(y->value, gFrame.height, main->height, gFrame.present_offset_y);
  }
  PlaceCursorInClient(*main, client_x, client_y);
}

uint16_t Low16(const BoundArg* arg) { return arg ? static_cast<uint16_t>(arg->value) : 0; }

void ShowTray(const ImagePayload* image) {
  IconHandle icon = 0;
  if (image) {
    if (image->width != kTrayIconSide || image->height != kTrayIconSide) {
      char text[64];
      std::snprintf(text, sizeof text, "ICON ERR.\r\nレイヤサイズが %dx%d ではありません。",
                    kTrayIconSide, kTrayIconSide);
      ShowMessageBox(nullptr, text, kMbOk);
    } else {
      icon = MakeReportedIcon(gWindowRecords[0], {image->pixels, image->width, image->height},
                              false, 0, 0);
    }
  }
  std::string tooltip = gTrayIcon.tooltip;
  TruncateSjis(&tooltip, kTrayTooltipBytes);
  // The shell shows the new icon before the old one is destroyed; when it refuses, the old one
  // stays shown.
  if (!ShowTrayIcon(gTrayIcon.shown != 0, icon, tooltip)) {
    DestroyPictureIcon(icon, false);
    return;
  }
  gTrayIcon.shown = 1;
  DestroyPictureIcon(gTrayIcon.custom_icon, false);
  gTrayIcon.custom_icon = icon;
}

// Builds the tray menu (set 2) from the menu tree's node of the path argument; -1 after a reported
// path error.
int BuildTrayMenu(const BoundArg& arg) {
  std::string path;
  if (ResolveObjectPath(&path, arg.text, gObjects.menus.current_folder, true) < 0) return -1;
  ObjectNode* node = FindObjectByPath(&gObjects.menus.root, path, FindMode::kEither);
  if (StopRequested()) return -1;
  if (!node || !gMenuBuilder) return 0;
  MenuSet& set = gMenuSets[kTrayMenuSet];
  DestroyMenuSet(gMenuBuilder, &set);
  BuildMenuSet(gMenuBuilder, &set, node, kPopupWrapperCaption);
  return 0;
}

}  // namespace

int32_t PictureToClient(int64_t value, int32_t frame_size, int32_t picture_size, int32_t offset) {
  int64_t client = value;
  if (frame_size > 0 && picture_size > 0) {
    // Clamped first, so that the product stays within 64 bits for any script value.
    constexpr int64_t kLimit = int64_t{1} << 40;
    const int64_t magnitude =
        value < 0 ? (value < -kLimit ? kLimit : -value) : (value > kLimit ? kLimit : value);
    // The first client pixel of the picture's pixel (rounded up, away from 0): the input poll
    // truncates back to the same pixel in a scaled frame too.
    const int64_t scaled = (magnitude * frame_size + picture_size - 1) / picture_size;
    client = value < 0 ? -scaled : scaled;
  }
  client += offset;
  if (client < INT32_MIN) return INT32_MIN;
  if (client > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(client);
}

uint32_t StandardCursorResource(int64_t number) {
  // IDC_ARROW, then IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZENWSE, IDC_SIZENESW,
  // IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_HAND, IDC_APPSTARTING, IDC_HELP.
  static constexpr uint32_t kResources[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                            32644, 32645, 32646, 32648, 32649, 32650, 32651};
  return number >= 1 && number <= 13 ? kResources[number] : kResources[0];
}

void SetCustomCursor(IconHandle cursor) {
  UseCursor(cursor);
  DestroyPictureIcon(gCursorShape.custom_cursor, true);
  gCursorShape.custom_cursor = cursor;
}

IconHandle CreateCursorFromLayer(const WindowRecord* window, const ObjectNode* node,
                                 uint16_t hotspot_x, uint16_t hotspot_y) {
  return MakeReportedIcon(window, PictureOf(node), true, hotspot_x, hotspot_y);
}

int8_t CmdCursor() {
  if (BindCommandArgs(kCmdCodeCursor) != 0) return -1;
  WindowRecord* main = gWindowRecords[0];
  if (const BoundArg* arg = ArgById(kCursorMode)) SetCursorMode(arg->value, main);
  if (const BoundArg* arg = ArgById(kCursorHideDelay))
    gCursor.hide_delay = static_cast<int32_t>(arg->value);
  if (main) {
    if (const BoundArg* arg = ArgById(kCursorShowOnMove))
      main->reshow_on_move = static_cast<uint8_t>(arg->value);
    if (const BoundArg* arg = ArgById(kCursorShowOnButton))
      main->reshow_on_button = static_cast<uint8_t>(arg->value);
    if (const BoundArg* arg = ArgById(kCursorShowOnWheel))
      main->reshow_on_wheel = static_cast<uint8_t>(arg->value);
  }
  const BoundArg* x = ArgById(kCursorX);
  const BoundArg* y = ArgById(kCursorY);
  if (x || y) MoveCursor(main, x, y);
  if (const BoundArg* arg = ArgById(kCursorStandard))
    UseStandardCursor(StandardCursorResource(arg->value));
  const uint16_t hotspot_x = Low16(ArgById(kCursorHotspotX));
  const uint16_t hotspot_y = Low16(ArgById(kCursorHotspotY));
  if (!ArgById(kCursorPicture)) return 0;
  ObjectNode* node = nullptr;
  if (!FindPicture(kCursorPicture, &node)) return -1;
  if (!node) return 0;
  // A cursor that cannot be made leaves the old one in place.
  if (IconHandle cursor = CreateCursorFromLayer(main, node, hotspot_x, hotspot_y))
    SetCustomCursor(cursor);
  return 0;
}

int8_t CmdTrayIcon() {
  if (BindCommandArgs(kCmdCodeTrayIcon) != 0) return -1;
  const ImagePayload* image = nullptr;
  if (ArgById(kTrayPicture)) {
    ObjectNode* node = nullptr;
    if (!FindPicture(kTrayPicture, &node)) return -1;
    // A path that names no picture makes the command do nothing at all.
    if (!node) return 0;
    image = PayloadOf(node);
  }
  if (const BoundArg* arg = ArgById(kTrayTooltip)) {
    gTrayIcon.tooltip = arg->text;
    TruncateSjis(&gTrayIcon.tooltip, kTrayKeptTooltipBytes);
  }
  if (const BoundArg* arg = ArgById(kTrayShow)) {
    if (arg->value == 1)
      ShowTray(image);
    else
      TrayIconRemove();
  }
  if (const BoundArg* arg = ArgById(kTrayMenu)) return BuildTrayMenu(*arg) < 0 ? -1 : 0;
  return 0;
}

}  // namespace qv
