#include "commands/window_commands.h"

#include <cstdio>
#include <string>

#include "commands/window_verbs.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/frame_pacing.h"
#include "foundation/main_loop.h"
#include "foundation/message_box.h"
#include "foundation/object_tree.h"
#include "foundation/picture_size.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/command_table.h"
#include "script/scheduler.h"
#include "script/system_vars.h"
#include "shell/menu_build.h"

namespace qv {

WindowVerbs gWindowVerbs;

namespace {

// Sizes of a window made without them.
constexpr int32_t kDefaultSubWindowSize = 128;

void ReportWindowArg(uint32_t number, uint8_t code, uint32_t id, int64_t value) {
  ReportScriptErrorF(number, true, {CommandName(code), ArgName(code, id), value});
}

// The window number of argument 0. Numbers outside 0..3 have no record: they are refused here
// too, whatever the definitions let through. -1 after reporting.
int WindowNumber(uint8_t code, uint32_t id, const BoundArg& arg) {
  if (arg.value >= 0 && arg.value < kWindowCount) return static_cast<int>(arg.value);
  ReportWindowArg(kErrWindowArgRefused, code, id, arg.value);
  return -1;
}

bool Exists(int window) { return WindowExists[window] != -1; }

// Sizes count only while the main window shows the game at its own size.
bool SizesApply() { return !gDisplay.full_screen_active && !gDisplay.window_maximized; }

// A size argument, taken when sizes apply: its low 32 bits, which the argument's check in the
// command definitions holds within 1..kMaxImageWidth. Definitions without that check would let a
// window of no size or one beyond any picture through; they get the check's own report. *taken
// is false when it is not given or does not apply; -1 after reporting a size out of range.
int TakeSize(uint32_t id, int32_t* size, bool* taken) {
  *taken = false;
  const BoundArg* arg = ArgById(id);
  if (!arg || !SizesApply()) return 0;
  const uint32_t low = static_cast<uint32_t>(arg->value);
  if (low < 1 || low > kMaxImageWidth) {
    ReportScriptErrorF(kErrArgOutOfRange, true,
                       {CommandName(kCmdCodeWindowControl), ArgName(kCmdCodeWindowControl, id),
                        arg->value, int64_t{1}, int64_t{kMaxImageWidth}});
    return -1;
  }
  *size = static_cast<int32_t>(low);
  *taken = true;
  return 0;
}

// Fits an existing window to a width (or height) at its image's aspect ratio, capped by the
// screen. The record keeps its sizes. A window that was never made or was closed has no frame to
// fit, and an image without a side has no ratio: both are skipped.
void FitWindow(int window, const WindowRecord& r, uint32_t id, bool by_width) {
  const BoundArg* arg = ArgById(id);
  if (!arg || !SizesApply() || !Exists(window) || r.width <= 0 || r.height <= 0) return;
  const int64_t limit = by_width ? gSystemCaps.screen_width : gSystemCaps.screen_height;
  const int64_t side = arg->value < limit ? arg->value : limit;
  const int64_t other =
      by_width ? int64_t{r.height} * side / r.width : int64_t{r.width} * side / r.height;
  if (side <= 0 || other <= 0 || other > kMaxImageWidth) return;
  const int32_t w = static_cast<int32_t>(by_width ? side : other);
  const int32_t h = static_cast<int32_t>(by_width ? other : side);
  gWindowVerbs.resize_window_client(window, w, h);
}

// A blank title would leave the caption with nothing to click on: an empty one becomes " ".
void SetTitle(WindowRecord* r, const std::string& text) {
  CopySjisField(r->title, sizeof r->title, text.empty() ? std::string_view(" ") : text);
}

// Window 0's picture is part of the main window's size, which changes only as a whole.
void SetPictureSize(WindowRecord* r, Size32 size) {
  if (r != gWindowRecords[0]) {
    r->width = size.width;
    r->height = size.height;
    return;
  }
  MainWindowSize main = CurrentMainWindowSize();
  main.image = size;
  SetMainWindowSize(main);
}

// Width and height are the taken sizes, 0 for one not taken.
int CreateWindowFor(int window, WindowRecord* r, int32_t width, int32_t height) {
  r->x = 0;
  r->y = 0;
  r->width = width > 0 ? width : kDefaultSubWindowSize;
  r->height = height > 0 ? height : kDefaultSubWindowSize;
  const BoundArg* title = ArgById(kWindowControlTitle);
  if (!title) {
    ReportScriptErrorF(kErrWindowNeedsTitle, true, {CommandName(kCmdCodeWindowControl)});
    return -1;
  }
  SetTitle(r, title->text);
  char class_name[kWindowTitleBytes + 16];
  std::snprintf(class_name, sizeof class_name, "%s_sub_%d", gPaths.instance_name.c_str(),
                static_cast<int>(static_cast<uint8_t>(window)));
  if (!gWindowVerbs.create_script_window(r, class_name)) return -1;
  SetupWindowRecord(r, r->title);
  WindowExists[window] = 1;
  return 0;
}

bool RootUsedByAnyWindow(const ObjectNode* node) {
  for (const WindowRecord* record : gWindowRecords)
    if (record && record->layer_root == node) return true;
  return false;
}

// The window-root byte guards a folder from being freed under a window that shows it: it is
// cleared only once no window shows the folder any more.
void ReleaseRoot(ObjectNode* node) {
  ImagePayload* image = PayloadOf(node);
  if (image && !RootUsedByAnyWindow(node)) image->window_root = 0;
}

void MarkRootDirty(const WindowRecord& r) {
  if (ImagePayload* root = PayloadOf(r.layer_root)) MarkWholePictureDirty(root);
}

// The layer node the argument's path names, resolved against the layer tree's current folder.
// Null after reporting (a path that names nothing is 101250).
ObjectNode* FindLayer(uint32_t id, FindMode mode) {
  std::string path;
  if (ResolveObjectPath(&path, ArgById(id)->text, gObjects.layers.current_folder, false) < 0)
    return nullptr;
  ObjectNode* node = FindObjectByPath(&gObjects.layers.root, path, mode);
  if (!node || !PayloadOf(node)) {
    if (!StopRequested())
      ReportScriptErrorF(kErrObjectNotFound, true,
                         {CommandName(kCmdCodeWindowControl), path.c_str()});
    return nullptr;
  }
  return node;
}

int SetLayerRoot(WindowRecord* r) {
  ObjectNode* folder = FindLayer(kWindowControlLayerRoot, FindMode::kFolder);
  if (!folder) return -1;
  ObjectNode* old = r->layer_root;
  r->layer_root = folder;
  if (old != folder) ReleaseRoot(old);
  ImagePayload* image = PayloadOf(folder);
  image->window_root = 1;
  MarkLayerDirty(folder);
  if (image->width == 0 || image->height == 0) {
    ShowMessageBox("", "サイズが 0x0 のレイヤセットを表示対象に指定することは出来ません。", kMbOk);
    r->layer_root = nullptr;
    ReleaseRoot(folder);
    StopFlag.store(1, std::memory_order_release);
    return -1;
  }
  MarkWholePictureDirty(image);
  return 0;
}

// The menu path is kept as the record holds it: resolved once, from the menu tree's root.
int SetMenuBar(int window, WindowRecord* r) {
  const std::string& text = ArgById(kWindowControlMenuBar)->text;
  std::string path;
  if (!text.empty() && ResolveObjectPath(&path, text, gObjects.menus.current_folder, true) < 0)
    return -1;
  CopySjisField(r->menu_path, sizeof r->menu_path, path);
  return BuildMenuBar(r->menu_path, window, CommandName(kCmdCodeWindowControl));
}

// Steps 1 to 6: sizes, fits, creation and title.
int ApplySizesAndCreation(int window, WindowRecord* r) {
  int32_t width = 0, height = 0;
  bool width_taken = false, height_taken = false;
  if (TakeSize(kWindowControlWidth, &width, &width_taken) != 0 ||
      TakeSize(kWindowControlHeight, &height, &height_taken) != 0)
    return -1;
  FitWindow(window, *r, kWindowControlFitWidth, true);
  FitWindow(window, *r, kWindowControlFitHeight, false);
  if (Exists(window) && (width_taken || height_taken)) {
    const int32_t new_width = width_taken ? width : r->width;
    const int32_t new_height = height_taken ? height : r->height;
    if (new_width != r->width || new_height != r->height) {
      SetPictureSize(r, {new_width, new_height});
      gWindowVerbs.resize_window_client(window, r->width, r->height);
    }
    r->client_rect[0] = 0;
    r->client_rect[1] = 0;
    r->client_rect[2] = r->width;
    r->client_rect[3] = r->height;
  } else if (!Exists(window)) {
    if (CreateWindowFor(window, r, width, height) != 0) return -1;
  }
  if (const BoundArg* title = ArgById(kWindowControlTitle)) {
    SetTitle(r, title->text);
    gWindowVerbs.set_window_title_text(window, r->title);
  }
  return 0;
}

// Steps 7 to 13: opacity, shown, position, z-order, permissions, close mode, flash.
int ApplyPlacement(int window, WindowRecord* r) {
  if (const BoundArg* arg = ArgById(kWindowControlOpacity))
    r->opacity = static_cast<uint32_t>(arg->value);
  if (const BoundArg* arg = ArgById(kWindowControlShown)) {
    const int8_t shown = static_cast<int8_t>(arg->value);
    if (shown != r->shown) {
      r->shown = shown;
      gWindowVerbs.show_script_window(window, shown >= 1);
    }
  }
  if (const BoundArg* arg = ArgById(kWindowControlX)) {
    r->x = static_cast<int32_t>(arg->value);
    gWindowVerbs.move_script_window(window, r->x, r->y);
  }
  if (const BoundArg* arg = ArgById(kWindowControlY)) {
    r->y = static_cast<int32_t>(arg->value);
    gWindowVerbs.move_script_window(window, r->x, r->y);
  }
  if (const BoundArg* arg = ArgById(kWindowControlZOrder)) {
    // The main window cannot be put behind itself.
    if (window == 0 && arg->value == 3) {
      ReportWindowArg(kErrWindowArgRefused, kCmdCodeWindowControl, kWindowControlZOrder,
                      arg->value);
      return -1;
    }
    gWindowVerbs.set_window_z_order(window, arg->value);
  }
  if (const BoundArg* arg = ArgById(kWindowControlMaximizeAllowed))
    r->maximize_allowed = static_cast<uint8_t>(arg->value);
  if (const BoundArg* arg = ArgById(kWindowControlMinimizeAllowed))
    r->minimize_allowed = static_cast<uint8_t>(arg->value);
  if (const BoundArg* arg = ArgById(kWindowControlCloseMode)) {
    r->close_mode = static_cast<int8_t>(arg->value);
    // Closing the main window alone would leave the game without its window.
    if (window == 0 && (r->close_mode < 0 || r->close_mode > 2)) {
      ReportWindowArg(kErrWindowArgRefused, kCmdCodeWindowControl, kWindowControlCloseMode,
                      arg->value);
      return -1;
    }
  }
  if (const BoundArg* arg = ArgById(kWindowControlFlashCount)) {
    const BoundArg* timeout = ArgById(kWindowControlFlashTimeout);
    gWindowVerbs.flash_script_window(window, static_cast<uint32_t>(arg->value),
                      timeout ? static_cast<uint32_t>(timeout->value) : 0);
  }
  return 0;
}

// Steps 14 to 17: layer root, menu bar, shape, hit-test layer. 1 when no shape results.
int ApplyContents(int window, WindowRecord* r) {
  if (ArgById(kWindowControlLayerRoot) && SetLayerRoot(r) != 0) return -1;
  if (ArgById(kWindowControlMenuBar) && SetMenuBar(window, r) != 0) return -1;
  if (ArgById(kWindowControlShape)) {
    ObjectNode* node = FindLayer(kWindowControlShape, FindMode::kObject);
    if (!node) return -1;
    // Only the main window takes a shape, whichever window the command names.
    if (gWindowVerbs.shape_main_window(PayloadOf(node)) != 0) return 1;
  }
  if (ArgById(kWindowControlHitTestLayer)) {
    ObjectNode* node = FindLayer(kWindowControlHitTestLayer, FindMode::kObject);
    if (!node) return -1;
    gWindowControl.hit_test_layer = node;
    gWindowControl.hit_test_enabled = 1;
  }
  return 0;
}

// Steps 18 to 23: maximise box, foreground, full screen, minimise, maximise, frame.
void ApplyStates(int window, WindowRecord* r) {
  if (const BoundArg* arg = ArgById(kWindowControlMaximizeBox); arg && !gDisplay.full_screen_active)
    gWindowVerbs.set_maximize_box(window, arg->value == 1);
  if (const BoundArg* arg = ArgById(kWindowControlForeground); arg && arg->value == 1)
    gWindowVerbs.bring_window_to_foreground(window);
  if (const BoundArg* arg = ArgById(kWindowControlFullScreen); arg && window == 0) {
    if (gWindowVerbs.change_full_screen(static_cast<uint8_t>(arg->value)) == 1) MarkRootDirty(*r);
  }
  if (const BoundArg* arg = ArgById(kWindowControlMinimize)) {
    if (arg->value == 1) gWindowVerbs.minimize_and_hide_window(window);
    if (arg->value == 0) gWindowVerbs.restore_minimized_window(window);
  }
  if (ArgById(kWindowControlMaximize)) {
    const bool maximized = gDisplay.window_maximized != 0;
    gWindowVerbs.toggle_window_maximize(window, maximized);
    if (maximized) gLoop.redraw_countdown = 1;
  }
  if (const BoundArg* arg = ArgById(kWindowControlResizableFrame)) {
    const uint8_t frame = static_cast<uint8_t>(arg->value);
    if (frame != gEngineConfig.resizable) {
      gEngineConfig.resizable = frame;
      if (!gDisplay.full_screen_active) gWindowVerbs.set_sizing_frame(window, frame != 0);
    }
  }
}

}  // namespace

int8_t CmdWindowControl() {
  if (BindCommandArgs(kCmdCodeWindowControl) != 0) return -1;
  const BoundArg* number = ArgById(kWindowControlWindow);
  const int window =
      number ? WindowNumber(kCmdCodeWindowControl, kWindowControlWindow, *number) : 0;
  if (window < 0) return -1;
  WindowRecord* r = gWindowRecords[window];
  if (!r) return -1;
  if (ApplySizesAndCreation(window, r) != 0 || ApplyPlacement(window, r) != 0) return -1;
  const int contents = ApplyContents(window, r);
  if (contents != 0) return static_cast<int8_t>(contents);
  ApplyStates(window, r);
  return 0;
}

int8_t CmdWindowHide() {
  if (BindCommandArgs(kCmdCodeWindowHide) != 0) return -1;
  const BoundArg* number = ArgById(kWindowHideWindow);
  if (!number) return 0;
  const int window = WindowNumber(kCmdCodeWindowHide, kWindowHideWindow, *number);
  if (window < 0) return -1;
  if (window == 0) {
    ReportWindowArg(kErrHideMainWindow, kCmdCodeWindowHide, kWindowHideWindow, number->value);
    return -1;
  }
  // The shown byte stays: a later shown argument that repeats it does not show the window again.
  gWindowVerbs.show_script_window(window, false);
  return 0;
}

int8_t CmdScreenSettings() {
  if (BindCommandArgs(kCmdCodeScreenSettings) != 0) return -1;
  if (const BoundArg* arg = ArgById(kScreenSettingsSaverBlock))
    gWindowControl.screen_saver_block = static_cast<uint8_t>(arg->value);
  // Only the player's own switch to another program must not change how the game runs meanwhile.
  if (const BoundArg* arg = ArgById(kScreenSettingsRunInactive);
      arg && gWindowRecords[0] && gWindowRecords[0]->active == 1)
    gScheduler.run_while_inactive = static_cast<uint8_t>(arg->value);
  const BoundArg* width = ArgById(kScreenSettingsWidth);
  const BoundArg* height = ArgById(kScreenSettingsHeight);
  if (width && height && width->value > 0 && height->value > 0 && gWindowRecords[0]) {
    WindowRecord* main = gWindowRecords[0];
    const Size32 image{static_cast<int32_t>(width->value), static_cast<int32_t>(height->value)};
    if (SizesApply()) {
      // The window keeps its size; the frame follows the image and its buffer with it.
      SetMainWindowSize({image, image, image});
      if (ReallocFrameBuffer() != 0) return -1;
    } else {
      if (AllocScreenBuffers(image.width, image.height, gDisplay.client_width,
                             gDisplay.client_height) != 0)
        return -1;
      gWindowVerbs.window_clear_black(main);
    }
  }
  const uint32_t now = SystemFrameClock().now_ms();
  for (int t = 0; t < kGameTimers; ++t) {
    const BoundArg* arg = ArgById(kScreenSettingsTimer0 + t);
    if (!arg) continue;
    const uint8_t run = static_cast<uint8_t>(arg->value);
    if (gScheduler.timer_running[t] == 1 && run == 0) {
      gScheduler.timer_running[t] = 0;
      gSysVarClocks.timer_stop_time[t] = now;
    } else if (gScheduler.timer_running[t] == 0 && run == 1) {
      // The timer resumes without counting the time it stood.
      gScheduler.timer_running[t] = 1;
      gScheduler.timer_base[t] += now - gSysVarClocks.timer_stop_time[t];
      gSysVarClocks.timer_stop_time[t] = 0;
    }
  }
  return 0;
}

}  // namespace qv
