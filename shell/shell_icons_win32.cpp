// The cursor and the notification-area icon on Windows.
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "foundation/platform.h"
#include "foundation/win32_state.h"
#include "shell/shell_icons.h"

namespace qv {

namespace {

constexpr int kProgramIcon = 10001;

// The window the icon was added to: window 0 is already forgotten when its destruction removes the
// icon.
HWND TrayOwner = nullptr;

HCURSOR AsCursor(IconHandle handle) { return reinterpret_cast<HCURSOR>(handle); }

// A zeroed monochrome mask: with a 32-bit colour bitmap the system draws the colours by their
// alpha, and a mask left as CreateBitmap makes it (undefined) would punch holes into the cursor.
HBITMAP ZeroedMask(int32_t width, int32_t height) {
  const size_t row = ((static_cast<size_t>(width) + 15) / 16) * 2;  // word-aligned rows
  std::vector<uint8_t> bits(row * static_cast<size_t>(height));
  return CreateBitmap(width, height, 1, 1, bits.data());
}

struct CursorWork {
  HCURSOR cursor;
};

// Both the class cursor and the current cursor: the class one comes back at the next mouse move,
// the current one shows at once. No cursor leaves the class cursor and shows none until then.
void UseOnWindowThread(void* context) {
  HCURSOR cursor = static_cast<CursorWork*>(context)->cursor;
  if (HWND main = gWin32.main_window; main && cursor)
    SetClassLongPtrA(main, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  SetCursor(cursor);
}

}  // namespace

IconHandle MakePictureIcon(const WindowRecord* window, const IconPicture& picture, bool cursor,
                           uint16_t hotspot_x, uint16_t hotspot_y, IconFailure* failure) {
  *failure = IconFailure::kNone;
  const int32_t width = picture.width, height = picture.height;
  if (width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide) {
    *failure = IconFailure::kBitmaps;
    return 0;
  }
  HWND owner = window ? WindowHandle(window) : nullptr;
  HDC dc = GetDC(owner);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as the picture's rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HBITMAP mask = ZeroedMask(width, height);
  HICON icon = nullptr;
  if (!colour || !mask || !bits) {
    *failure = IconFailure::kBitmaps;
  } else {
    // The alpha bytes stay: the cursor is drawn with the picture's transparency.
    if (picture.pixels) std::memcpy(bits, picture.pixels, static_cast<size_t>(width) * 4 * height);
    GdiFlush();
    ICONINFO icon_info = {};
    icon_info.fIcon = cursor ? FALSE : TRUE;
    icon_info.xHotspot = hotspot_x;
    icon_info.yHotspot = hotspot_y;
    icon_info.hbmMask = mask;
    icon_info.hbmColor = colour;
    icon = CreateIconIndirect(&icon_info);
    if (!icon) *failure = IconFailure::kIcon;
  }
  // The cursor keeps copies of its bitmaps: ours go on every path.
  if (colour) DeleteObject(colour);
  if (mask) DeleteObject(mask);
  ReleaseDC(owner, dc);
  return reinterpret_cast<IconHandle>(icon);
}

void DestroyPictureIcon(IconHandle icon, bool cursor) {
  if (!icon) return;
  if (cursor)
    DestroyCursor(AsCursor(icon));
  else
    DestroyIcon(reinterpret_cast<HICON>(icon));
}

void UseCursor(IconHandle cursor) {
  CursorWork work = {AsCursor(cursor)};
  RunOnWindowThread(UseOnWindowThread, &work);
}

bool UseStandardCursor(uint32_t resource) {
  HCURSOR cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(resource));
  CursorWork work = {cursor};
  RunOnWindowThread(UseOnWindowThread, &work);
  return cursor != nullptr;
}

bool CursorClientPosition(const WindowRecord& window, int32_t* x, int32_t* y) {
  HWND handle = WindowHandle(&window);
  if (!handle) return false;
  POINT point = {};
  GetCursorPos(&point);
  ScreenToClient(handle, &point);
  *x = point.x;
  *y = point.y;
  return true;
}

bool PlaceCursorInClient(const WindowRecord& window, int32_t x, int32_t y) {
  HWND handle = WindowHandle(&window);
  if (!handle) return false;
  POINT point = {x, y};
  ClientToScreen(handle, &point);
  SetCursorPos(point.x, point.y);
  return true;
}

// The structure's size comes from the headers of the build: the 64-bit shell reads the 64-bit
// layout, whose fields after the tooltip differ from the 32-bit one.
bool ShowTrayIcon(bool replace, IconHandle icon, const std::string& tooltip) {
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof data;
  if (!replace) TrayOwner = gWin32.main_window;
  data.hWnd = TrayOwner;
  data.uID = kTrayIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayIconMessage;
  data.hIcon = icon ? reinterpret_cast<HICON>(icon)
                    : LoadIconA(gWin32.instance, MAKEINTRESOURCEA(kProgramIcon));
  std::memcpy(data.szTip, tooltip.data(),
              tooltip.size() < kTrayTooltipBytes ? tooltip.size() : kTrayTooltipBytes);
  return Shell_NotifyIconA(replace ? NIM_MODIFY : NIM_ADD, &data) != FALSE;
}

void ResetShellIconDevice() { TrayOwner = nullptr; }

void DeleteTrayIcon() {
  NOTIFYICONDATAA data = {};
  data.cbSize = sizeof data;
  data.hWnd = TrayOwner;
  data.uID = kTrayIconId;
  Shell_NotifyIconA(NIM_DELETE, &data);
  TrayOwner = nullptr;
}

}  // namespace qv
