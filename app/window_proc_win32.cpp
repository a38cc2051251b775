// The one window procedure of the four game windows. It keeps no state of its own: messages become
// event values (gWindowEvents, DroppedFiles) and record bytes that the frame and the scripts poll.
// Closing follows the record's close mode; the destruction of any window whose mode is not
// "close only" posts the quit that ends the main loop.
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "app/display_modes.h"
#include "app/menu_bar.h"
#include "app/window_hit_test.h"
#include "app/window_win32.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/main_loop.h"
#include "foundation/message_box.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/win32_state.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "input/input.h"
#include "input/key_presses.h"
#include "media/movie_player.h"
#include "media/movie_state.h"
#include "render/d3d_context.h"
#include "render/present.h"
#include "shell/menu_build.h"
#include "shell/shell_icons.h"

namespace qv {

namespace {

// The MCI movie's end, also posted under this number.
constexpr UINT kMciEndMessage = WM_USER + 200;
constexpr UINT kGraphEventMessage = WM_APP + 1;

ImagePayload* RootImage(WindowRecord* record) { return PayloadOf(record->layer_root); }

}  // namespace

void OnPaint(WindowRecord* record) {
  ImagePayload* root = RootImage(record);
  if (!root) return;
  MarkWholeImageDrawn(root);
  PresentFrame(record, root);
  root->needs_redraw = 1;
}

namespace {

// A window that is neither full screen nor maximised shows the frame over its whole client area,
// so erasing its background would only flicker; otherwise the border around the centred picture
// is painted with the class's black brush.
bool OnEraseBackground(WindowRecord*) {
  return gDisplay.full_screen_active || gDisplay.window_maximized;
}

void OnActivate(WindowRecord* record, WPARAM wparam) {
  record->active = LOWORD(wparam) != 0 ? 1 : 0;
  OnPaint(record);
}

// 1 when the program is to end: the player confirmed, or the mode needs no confirmation.
bool ConfirmClose(WindowRecord* record) {
  switch (record->close_mode) {
    case kCloseAsks:
      gWindowEvents.close_request = 1;
      return false;
    case kCloseConfirm: {
      gLoop.frame_suspend = 1;
      // Shown at once: the suspended frames would apply the request only after the box.
      CursorRequestShow();
      CursorApply();
      int answer = ShowMessageBox(gEngineConfig.title.c_str(), "終了します。よろしいですか？",
                                  kMbYesNo | kMbIconQuestion);
      gLoop.frame_suspend = 0;
      if (answer != kIdYes) return false;
      StopFlag = 1;
      return true;
    }
    case kCloseOnly:
      return true;
    default:
      StopFlag = 1;
      return true;
  }
}

// 0: swallowed; 1: default processing.
int OnSysCommand(WindowRecord* record, WPARAM wparam) {
  if (wparam == kSystemMenuResetItem) {
    // A device made for another display size must be rebuilt once the script resets the size.
    if ((gSettings.gpu_layer_drawing || gSettings.gpu_mode_selected) &&
        gSettings.display_mode_change)
      RequestDeviceReset();
    gWindowEvents.menu_command_id = kSystemMenuResetItem;
    return 0;  // what resetting the size does is the script's decision
  }
  switch (wparam & 0xFFF0) {
    case SC_MINIMIZE:
      gWindowEvents.minimize_request = static_cast<uint8_t>(record->index + 1);
      return record->minimize_allowed ? 1 : 0;
    case SC_CLOSE:
      return ConfirmClose(record) ? 1 : 0;
    case SC_SCREENSAVE:
      // A game may hold the screen saver off, unless the engine itself runs as one.
      return !gStartup.screen_saver_mode && gWindowControl.screen_saver_block ? 0 : 1;
    case SC_MAXIMIZE:
      gWindowEvents.maximize_request = static_cast<uint8_t>(record->index + 1);
      if (!record->maximize_allowed) return 0;
      if (record->index == 0 && !gDisplay.full_screen_active) PrepareMaximize(record);
      return 1;
    case SC_RESTORE:
      if (record->index == 0 && !IsIconic(WindowHandle(record)) && !gDisplay.full_screen_active)
        PrepareRestore(record);
      return 1;
    default:
      return 1;
  }
}

// 0: handled; 1: default processing.
int OnTrayIcon(WindowRecord* record, HWND window, WPARAM wparam, LPARAM lparam) {
  if (record->index != 0 || wparam != kTrayIconId) return 1;
  switch (lparam) {
    case WM_LBUTTONDOWN:
      SetForegroundWindow(window);
      SetFocus(window);
      OnPaint(record);
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP: {
      SetForegroundWindow(window);
      SetFocus(window);
      if (ImagePayload* root = RootImage(record)) MarkWholePictureDirty(root);
      // The frame tick shows the tray menu at the cursor, in screen coordinates.
      POINT cursor = {};
      GetCursorPos(&cursor);
      gLoop.popup_x = cursor.x;
      gLoop.popup_y = cursor.y;
      gLoop.pending_popup_menu = kTrayMenuSet;
      break;
    }
    default:
      break;
  }
  return 0;
}

void OnCloseWindow(WindowRecord* record, HWND window) {
  WindowExists[record->index] = -1;
  DestroyWindow(window);
}

void OnDestroyWindow(WindowRecord* record) {
  if (record->index == 0) {
    gWin32.main_window = nullptr;
    // The video is a child of this window: its graph or device goes first, while both exist.
    ReleaseMovie();
    TrayIconRemove();
    DeleteWindowShapeBitmap();
  }
  record->handle = nullptr;
  if (record->close_mode == kCloseOnly) return;
  DestroyMenuBarHandles();
  PostQuitMessage(0);
  // The loop also ends without its WM_QUIT: when the window goes while one of our calls waits in a
  // message loop of its own (the MCI movie device pumps every message while it waits for its
  // thread), that loop takes the WM_QUIT out of the queue and drops it.
  gStartup.loop_running = 0;
}

// The names are gathered first and swapped in under the lock, so the frame (and the sound
// commands, which share the lock) never wait while the shell is asked about 65536 files.
void OnDropFiles(HDROP drop) {
  UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  if (count > kMaxDroppedFiles) count = kMaxDroppedFiles;
  std::vector<std::array<char, kDroppedNameBytes>> names(count);
  for (UINT i = 0; i < count; ++i) {
    char* name = names[i].data();
    name[0] = '\0';
    // The shell cuts a longer name to the buffer; the last byte always stays for the NUL.
    DragQueryFileA(drop, i, name, kDroppedNameBytes);
    name[kDroppedNameBytes - 1] = '\0';
    DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      AppendFolderMark(name, kDroppedNameBytes);
  }
  DragFinish(drop);
  {
    std::lock_guard<std::mutex> guard(EngineLock);
    DroppedFiles.names.swap(names);
    DroppedFiles.count = count;
  }
  // The previous drop's names are freed here, outside the lock.
}

// The keyboard state holds a modifier's left or right key beside the key itself; a tap is noted
// for both, as the snapshot would have shown them.
int SidedModifier(WPARAM key, LPARAM lparam) {
  const bool extended = (lparam >> 24) & 1;
  switch (key) {
    case VK_SHIFT:
      return static_cast<int>(MapVirtualKeyA((lparam >> 16) & 0xFF, MAPVK_VSC_TO_VK_EX));
    case VK_CONTROL:
      return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
      return extended ? VK_RMENU : VK_LMENU;
    default:
      return 0;
  }
}

// Only a key's first down is a press; the repeats of a held key are not.
void NoteKeyboardKey(WPARAM key, LPARAM lparam, bool down) {
  if (down && (lparam & (LPARAM{1} << 30))) return;
  for (int noted : {static_cast<int>(key & 0xFF), SidedModifier(key, lparam)}) {
    if (noted == 0) continue;
    if (down) {
      NoteKeyPress(noted);
    } else {
      NoteKeyRelease(noted);
    }
  }
}

int ExtraButtonKey(WPARAM wparam) {
  return GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? VK_XBUTTON1 : VK_XBUTTON2;
}

LRESULT MainWindowProc(WindowRecord* record, HWND window, UINT message, WPARAM wparam,
                       LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      if (!OnEraseBackground(record)) return 0;
      break;
    case WM_PAINT:
      // The default processing then validates the window.
      OnPaint(record);
      break;
    case WM_ACTIVATEAPP:
      OnPaint(record);
      return 0;
    case WM_ACTIVATE:
      OnActivate(record, wparam);
      break;
    case WM_MOVE:
      if (record->index == 0) OnMonitorChanged(record);
      break;
    case WM_SIZING:
      OnSizing(record, wparam, reinterpret_cast<RECT*>(lparam));
      break;
    case WM_GETMINMAXINFO:
      OnGetMinMaxInfo(record, reinterpret_cast<MINMAXINFO*>(lparam));
      break;
    case WM_SIZE:
      OnSize(record);
      break;
    case WM_WINDOWPOSCHANGED:
      OnWindowPosChanged(record);
      break;
    case WM_COMMAND:
      gWindowEvents.menu_command_id = LOWORD(wparam);
      break;
    case WM_SYSCOMMAND:
      if (OnSysCommand(record, wparam) == 0) return 0;
      break;
    case WM_KEYDOWN:
      gWindowEvents.last_key_down = static_cast<int32_t>(wparam);
      NoteKeyboardKey(wparam, lparam, true);
      break;
    case WM_SYSKEYDOWN:
      NoteKeyboardKey(wparam, lparam, true);
      // The keyboard never opens the menu bar.
      if (wparam == VK_F10 || wparam == VK_MENU) return 0;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      NoteKeyboardKey(wparam, lparam, false);
      break;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
      ModalLoopChanges(message == WM_ENTERMENULOOP);
      break;
    case WM_MOUSEMOVE:
      // The input poll takes these two by exchange, possibly on the engine thread.
      std::atomic_ref<uint8_t>(gWindowEvents.mouse_moved).store(0x80);
      return 0;
    case WM_LBUTTONDOWN:
      NoteKeyPress(VK_LBUTTON);
      gWindowEvents.last_mouse_button = 1;
      // A press on the picture's hit-test layer moves the window: the input poll turns the
      // request into a caption drag from this point.
      if (HitTestAtCursor(record)) {
        gWindowEvents.drag_point = static_cast<uint32_t>(lparam);
        gWindowEvents.drag_request = static_cast<uint8_t>(record->index + 1);
      }
      return 0;
    case WM_RBUTTONDOWN:
      NoteKeyPress(VK_RBUTTON);
      gWindowEvents.last_mouse_button = 2;
      return 0;
    case WM_MBUTTONDOWN:
      NoteKeyPress(VK_MBUTTON);
      gWindowEvents.last_mouse_button = 4;
      return 0;
    case WM_XBUTTONDOWN:
      NoteKeyPress(ExtraButtonKey(wparam));
      break;
    case WM_LBUTTONUP:
      NoteKeyRelease(VK_LBUTTON);
      break;
    case WM_RBUTTONUP:
      NoteKeyRelease(VK_RBUTTON);
      break;
    case WM_MBUTTONUP:
      NoteKeyRelease(VK_MBUTTON);
      break;
    case WM_XBUTTONUP:
      NoteKeyRelease(ExtraButtonKey(wparam));
      break;
    case WM_MOUSEWHEEL:
      std::atomic_ref<int16_t>(gWindowEvents.wheel_delta)
          .store(static_cast<int16_t>(HIWORD(wparam)));
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (gSettings.caption_double_click == 1) {
        if (!gDisplay.window_maximized)
          gWindowEvents.title_double_click = static_cast<uint8_t>(record->index + 1);
        return 0;  // it does not maximise
      }
      gLoop.redraw_countdown = 1;
      break;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wparam));
      break;
    case MM_MCINOTIFY:
    case kMciEndMessage:
      // A failed or aborted play ends the movie as well: nothing else would ever clear it.
      if (MciNotifyEndsMovie(static_cast<uint32_t>(wparam), gMovie.mci_open != 0))
        gMovie.playing = 0;
      return 0;
    case kGraphEventMessage:
      if (OnGraphEvent() == 1) gMovie.playing = 0;
      break;
    case kTrayIconMessage:
      if (OnTrayIcon(record, window, wparam, lparam) == 0) return 0;
      break;
    case WM_CLOSE:
      OnCloseWindow(record, window);
      return 0;
    case WM_DESTROY:
      OnDestroyWindow(record);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

LRESULT CALLBACK GameWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages sent during creation arrive before the record is attached.
  auto* record = reinterpret_cast<WindowRecord*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!record) return DefWindowProcA(window, message, wparam, lparam);
  return MainWindowProc(record, window, message, wparam, lparam);
}

}  // namespace qv
