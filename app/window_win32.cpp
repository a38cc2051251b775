// Window classes and creation. Each record registers its own class the first time its window is
// made and keeps it for the run, so a sub-window closed and created again reuses its class. Every
// window is created hidden; window 0 appears after its first composed frame, so the player never
// sees an empty frame.
#include "app/window_win32.h"

#include <shellapi.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/shell.h"
#include "foundation/engine_config.h"
#include "foundation/headless_log.h"
#include "foundation/platform.h"
#include "foundation/startup.h"
#include "foundation/win32_state.h"
#include "graphics/image_payload.h"

namespace qv {

// The record's header is handed to the blits as a BITMAPINFO.
static_assert(sizeof(WindowBitmapInfo) == sizeof(BITMAPINFO));
static_assert(offsetof(WindowBitmapInfo, spare_colour) == offsetof(BITMAPINFO, bmiColors));

HBITMAP WindowShapeBitmap = nullptr;

HICON LoadSmallWindowIcon(HINSTANCE instance) {
  return static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kWindowIconResource), IMAGE_ICON,
                                       GetSystemMetrics(SM_CXSMICON),
                                       GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

namespace {

bool RegisterWindowClass(WindowRecord* record, HINSTANCE instance, const char* class_name) {
  if (record->class_registered) return true;
  // Marked before trying: a class that cannot be registered is not tried again for this record.
  record->class_registered = 1;
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = GameWndProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kWindowIconResource));
  window_class.hIconSm = LoadSmallWindowIcon(instance);
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = class_name;
  return RegisterClassExA(&window_class) != 0;
}

// The system's reason goes to the test log, since the box the player sees cannot say it.
void LogWindowFailure(const char* call) {
  if (HeadlessLogEnabled())
    HeadlessLogRecord("window_failure",
                      {{"call", call}, {"code", static_cast<uint32_t>(GetLastError())}});
}

}  // namespace

namespace {

int CreateGameWindowHere(WindowRecord* record, HINSTANCE instance, const char* class_name,
                         const char* title) {
  if (!record->class_registered && !RegisterWindowClass(record, instance, class_name)) {
    LogWindowFailure("RegisterClassExA");
    return 0;
  }

  const bool main_window = record->index == 0;
  const bool framed = gEngineConfig.framed != 0;
  DWORD style = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  if (main_window && gEngineConfig.resizable) style |= WS_THICKFRAME;
  if (main_window && !framed) style = WS_POPUP | WS_CLIPCHILDREN;
  DWORD ex_style = 0;
  if (framed) {
    if (gStartup.screen_saver_mode) ex_style = WS_EX_TOPMOST;
  } else if (main_window) {
    ex_style = WS_EX_TOOLWINDOW;  // a borderless main window gets no taskbar button
  }

  int32_t x = 0;
  int32_t y = 0;
  if (main_window || !framed) {
    RECT work;
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
      CenterOnWorkArea(work.left, work.top, work.right, work.bottom, record->width, record->height,
                       &x, &y);
  }
  RECT frame = {0, 0, record->width, record->height};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);

  HWND window = CreateWindowExA(ex_style, class_name, title, style, x, y, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  record->handle = window;
  if (!window) {
    LogWindowFailure("CreateWindowExA");
    return 0;
  }
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));

  if (main_window) {
    // Both go in at position 0: the item heads the menu with the separator under it.
    HMENU system_menu = GetSystemMenu(window, FALSE);
    InsertMenuA(system_menu, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuA(system_menu, 0, MF_BYPOSITION | MF_STRING, kSystemMenuResetItem,
                "ウィンドウサイズ初期化");
    DrawMenuBar(window);
  }
  if (main_window && !framed) {
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  DragAcceptFiles(window, TRUE);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return 1;
}

}  // namespace

int CreateGameWindow(WindowRecord* record, HINSTANCE instance, int, const char* class_name,
                     const char* title) {
  // A window belongs to the thread that makes it and answers only while that thread pumps
  // messages, so it is always made on the window thread, whichever thread asks.
  struct Request {
    WindowRecord* record;
    HINSTANCE instance;
    const char* class_name;
    const char* title;
    int result;
  } request = {record, instance, class_name, title, 0};
  RunOnWindowThread(
      [](void* context) {
        auto* r = static_cast<Request*>(context);
        r->result = CreateGameWindowHere(r->record, r->instance, r->class_name, r->title);
      },
      &request);
  return request.result;
}

void ShowMainWindowAfterFirstFrame() {
  WindowRecord* record = gWindowRecords[0];
  if (record && record->handle && record->shown) ShowWindow(WindowHandle(record), SW_SHOW);
}

void ApplyDragRequest() {
  uint8_t request = gWindowEvents.drag_request;
  if (request == 0) return;
  gWindowEvents.drag_request = 0;
  WindowRecord* record = request <= kWindowCount ? gWindowRecords[request - 1] : nullptr;
  if (!record || !record->handle) return;
  PostMessageA(WindowHandle(record), WM_NCLBUTTONDOWN, HTCAPTION,
               static_cast<LPARAM>(gWindowEvents.drag_point));
}

void SetWindowPosition(HWND window, int x, int y) {
  SetWindowPos(window, nullptr, x, y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

LONG GetWindowStyle(HWND window) { return GetWindowLongA(window, GWL_STYLE); }

void SetWindowStyle(HWND window, LONG style) {
  SetWindowLongA(window, GWL_STYLE, style);
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED |
                   SWP_NOOWNERZORDER);
}

void RefreshWindowFrame(HWND window) {
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void PlaceWindowBehind(HWND window, HWND other) {
  SetWindowPos(window, other, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

int FlashGameWindow(HWND window, UINT count, DWORD timeout) {
  HMODULE user32 = LoadLibraryA("user32.dll");
  if (!user32) return -1;
  using FlashProc = BOOL(WINAPI*)(PFLASHWINFO);
  auto flash =
      reinterpret_cast<FlashProc>(reinterpret_cast<void*>(GetProcAddress(user32, "FlashWindowEx")));
  if (!flash) {
    FreeLibrary(user32);
    return -1;
  }
  // The structure is 20 bytes on i686 and larger on x86_64: its size always comes from sizeof.
  FLASHWINFO info = {};
  info.cbSize = sizeof info;
  info.hwnd = window;
  info.dwFlags = FLASHW_TRAY;
  info.uCount = count;
  info.dwTimeout = timeout;
  flash(&info);
  FreeLibrary(user32);
  return 0;
}

void DeleteWindowShapeBitmap() {
  if (WindowShapeBitmap) DeleteObject(WindowShapeBitmap);
  WindowShapeBitmap = nullptr;
}

int SetWindowShapeFromImage(HWND window, const ImagePayload* image) {
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return -1;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image->width;
  info.bmiHeader.biHeight = -image->height;  // rows top-down, as the image stores them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  DeleteWindowShapeBitmap();
  HDC window_dc = GetDC(window);
  void* bits = nullptr;
  WindowShapeBitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(window, window_dc);
  if (!WindowShapeBitmap || !bits) {
    DeleteWindowShapeBitmap();
    return -1;
  }
  // The fourth byte is forced to 255, so only opaque black (0xFF000000) counts as cut out,
  // whatever the image's alpha.
  const size_t pixel_count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  const uint8_t* source = image->pixels;
  auto* target = static_cast<uint8_t*>(bits);
  for (size_t i = 0; i < pixel_count; ++i) {
    target[i * 4] = source[i * 4];
    target[i * 4 + 1] = source[i * 4 + 1];
    target[i * 4 + 2] = source[i * 4 + 2];
    target[i * 4 + 3] = 255;
  }
  GdiFlush();
  HRGN region = RegionFromBitmap(WindowShapeBitmap);
  if (!region) return -1;
  SetWindowRgn(window, region, TRUE);  // the window owns the region from here on
  return 0;
}

HRGN RegionFromBitmap(HBITMAP bitmap) {
  BITMAP description = {};
  if (!bitmap || GetObjectA(bitmap, sizeof description, &description) == 0) return nullptr;
  const int32_t width = description.bmWidth;
  const int32_t height = description.bmHeight < 0 ? -description.bmHeight : description.bmHeight;
  if (width <= 0 || height <= 0) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;

  // Room for one rectangle more than the limit: the header and 2000 rectangles.
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + (kMaxShapeRectangles + 1) * sizeof(RECT));
  auto* rects = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
  std::vector<uint32_t> row(static_cast<size_t>(width));
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up numbering: image row y is scan line h - 1 - y
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;

  constexpr uint32_t kCutOut = 0xFF000000;  // black with the forced fourth byte
  uint32_t count = 0;
  bool too_many = false;
  for (int32_t y = 0; y < height && !too_many; ++y) {
    // A row that cannot be read counts as black: it adds nothing to the shape.
    if (GetDIBits(dc, bitmap, static_cast<UINT>(height - 1 - y), 1, row.data(), &info,
                  DIB_RGB_COLORS) == 0)
      std::fill(row.begin(), row.end(), kCutOut);
    int32_t x = 0;
    while (x < width) {
      if (row[static_cast<size_t>(x)] == kCutOut) {
        ++x;
        continue;
      }
      const int32_t start = x;
      while (x < width && row[static_cast<size_t>(x)] != kCutOut) ++x;
      if (count == kMaxShapeRectangles) {
        too_many = true;
        break;
      }
      rects[count++] = RECT{start, y, x, y + 1};
    }
  }
  DeleteDC(dc);
  if (too_many) return nullptr;

  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = count;
  header->nRgnSize = static_cast<DWORD>(sizeof(RGNDATAHEADER) + sizeof(RECT) * count);
  header->rcBound = RECT{0, 0, width, height};
  return ExtCreateRegion(nullptr, header->nRgnSize, reinterpret_cast<const RGNDATA*>(data.data()));
}

}  // namespace qv
