// The screen saver's command line: the preview drawn into the window the system's dialog gives,
// the settings request answered with the version box, and the run itself.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "app/startup_win32.h"
#include "foundation/appended_data.h"
#include "foundation/file_io.h"
#include "foundation/message_box.h"
#include "foundation/startup.h"
#include "foundation/win32_state.h"

namespace qv {

namespace {

// The preview bitmap appended to a screen saver, or an empty vector.
std::vector<uint8_t> LoadAppendedBitmap() {
  std::vector<uint8_t> image;
  OwnedFile owned(std::fopen(gPaths.exe_path.c_str(), "rb"));
  FILE* exe = owned.get();
  if (!exe) return image;
  uint64_t start = 0;
  // A failed seek or tell leaves -1, and the test below stops there, before the cast could turn it
  // into a huge unsigned size.
  const int64_t file_size = _fseeki64(exe, 0, SEEK_END) == 0 ? _ftelli64(exe) : -1;
  if (file_size >= 0 &&
      AppendedPreviewStart(gAppendedData, static_cast<uint64_t>(file_size), &start) &&
      _fseeki64(exe, static_cast<int64_t>(start), SEEK_SET) == 0) {
    image.resize(gAppendedData.preview_size);
    // A short read empties the vector, so the caller gets the whole bitmap or nothing.
    if (std::fread(image.data(), 1, image.size(), exe) != image.size()) image.clear();
  }
  return image;
}

// Filled once in WM_CREATE and read at each WM_PAINT. The bytes stay in memory because painting
// draws straight from them, and `valid` guards both other fields.
struct PreviewState {
  std::vector<uint8_t> image;
  PreviewBitmap bitmap;
  bool valid = false;
};
PreviewState gPreview;

LRESULT CALLBACK PreviewWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      gPreview.image = LoadAppendedBitmap();
      gPreview.valid = ParsePreviewBitmap(gPreview.image, &gPreview.bitmap);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      // A BMP file begins with a 14-byte file header, so its BITMAPINFO starts at byte 14, while
      // pixel_offset counts from the start of the file. With no valid bitmap the window keeps its
      // black background.
      if (gPreview.valid) {
        // The file's own rows (bottom-up, padded to 4 bytes) are drawn as they stand.
        const auto* info = reinterpret_cast<const BITMAPINFO*>(gPreview.image.data() + 14);
        const PreviewBitmap& b = gPreview.bitmap;
        StretchDIBits(dc, 0, 0, b.width, b.height, 0, 0, b.width, b.height,
                      gPreview.image.data() + b.pixel_offset, info, DIB_RGB_COLORS, SRCCOPY);
      }
      // Runs without a picture too: BeginPaint and EndPaint validate the area, or WM_PAINT would
      // keep coming.
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      // Ends the message loop in RunPreview.
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Blocks until the preview window is destroyed. WM_CREATE arrives inside CreateWindowA, so the
// bitmap is loaded before the first paint.
void RunPreview(HWND parent) {
  WNDCLASSA window_class = {};
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_BYTEALIGNWINDOW | CS_BYTEALIGNCLIENT;
  window_class.lpfnWndProc = PreviewWndProc;
  window_class.hInstance = gWin32.instance;
  window_class.hIcon = LoadIconA(gWin32.instance, MAKEINTRESOURCEA(10001));
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = "DEREZUScreenSaver";
  if (!RegisterClassA(&window_class)) return;
  RECT rect = {};
  // The rectangle is in screen coordinates, so the size comes from differences: left 100 and right
  // 252 give a width of 152.
  GetWindowRect(parent, &rect);
  HWND preview = CreateWindowA("DEREZUScreenSaver", "DEREZUScreenSaver",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                               rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                               gWin32.instance, nullptr);
  if (!preview) return;
  MSG message;
  // GetMessageA returns 0 on WM_QUIT and -1 on an error; both end the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

// Returns 0 only for kRun; the other actions return -1 once handled, even when the preview window
// could not be made.
int HandleScreenSaverArgs() {
  int64_t parent = 0;
  switch (ParseScreenSaverArgs(gCommandArgs, &parent)) {
    case ScreenSaverAction::kPreview:
      RunPreview(reinterpret_cast<HWND>(static_cast<intptr_t>(parent)));
      return -1;
    case ScreenSaverAction::kExit:
      return -1;
    case ScreenSaverAction::kVersionBox:
      ShowMessageBox("情報", "スクリーンセーバー\n\nVersion 1.00", kMbOk);
      return -1;
    case ScreenSaverAction::kRun:
      break;
  }
  return 0;
}

}  // namespace qv
