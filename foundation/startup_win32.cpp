// Program entry: loads the compression library the engine needs at every start, opens the main
// window and pumps messages until it is closed.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "foundation/message_box.h"
#include "outside/qvsnp/qvsnp_api.h"

namespace qv {
namespace {

struct QvSnpBinding {
  HMODULE module = nullptr;
  QVSnpCompressedLengthFn compressed_length = nullptr;
  QVSnpCompressFn compress = nullptr;
  QVSnpUncompressedLengthFn uncompressed_length = nullptr;
  QVSnpUncompressFn uncompress = nullptr;
};

QvSnpBinding gQvSnp;

template <typename Fn>
Fn LookUp(HMODULE module, const char* name) {
  // GetProcAddress gives null for a missing export, and the null passes through both casts for the
  // caller to test. The step through void* avoids compiler warnings about casting between
  // unrelated function types.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loads "QVSnp.dll"; a missing library is reported with the system's text, a missing entry with
// its own box. Returns 0 when the library is loaded.
int LoadQvSnp() {
  gQvSnp.module = LoadLibraryA("QVSnp.dll");
  if (!gQvSnp.module) {
    // Read before any other system call, which could overwrite the thread's last error.
    DWORD error = GetLastError();
    // Starts as an empty string, so if the system has no text for the error the box still shows
    // the number.
    char system_text[512] = "";
    // Without the ignore-inserts flag, a system text holding placeholders such as %1 would look
    // for arguments, and none are passed.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   system_text, sizeof system_text, nullptr);
    char text[768];
    std::snprintf(text, sizeof text, "QVSnp.dll エラーです。\r\n\r\nエラー番号 = %d\r\n\r\n%s",
                  static_cast<int>(error), system_text);
    ShowMessageBox("", text, kMbOk);
    return -1;
  }
  gQvSnp.compressed_length = LookUp<QVSnpCompressedLengthFn>(gQvSnp.module, "QVSnp_CompressedLength");
  gQvSnp.compress = LookUp<QVSnpCompressFn>(gQvSnp.module, "QVSnp_Compress");
  if (!gQvSnp.compress) ShowMessageBox("", "QVSnp_Compress が見つかりません。", kMbOk);
  gQvSnp.uncompressed_length =
      LookUp<QVSnpUncompressedLengthFn>(gQvSnp.module, "QVSnp_UncompressedLength");
  if (!gQvSnp.uncompressed_length)
    ShowMessageBox("", "QVSnp_UncompressedLength が見つかりません。", kMbOk);
  gQvSnp.uncompress = LookUp<QVSnpUncompressFn>(gQvSnp.module, "QVSnp_Uncompress");
  if (!gQvSnp.uncompress) ShowMessageBox("", "QVSnp_Uncompress が見つかりません。", kMbOk);
  return 0;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint also validates the update region; without it Windows would keep sending
      // WM_PAINT.
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      HBRUSH brush = CreateSolidBrush(RGB(16, 24, 48));
      FillRect(dc, &client, brush);
      // A brush is created on each paint, so it must be deleted here or every repaint would leak a
      // GDI handle.
      DeleteObject(brush);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      // Queues WM_QUIT, which makes GetMessageA return 0 and ends WinMain's loop; the 0 given here
      // comes back as the exit code in message.wParam.
      PostQuitMessage(0);
      return 0;
  }
  // WM_CLOSE lands here too: the default handling destroys the window, which then brings
  // WM_DESTROY above.
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace
}  // namespace qv

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
  using namespace qv;
  // LoadQvSnp has already shown its message, so the program ends quietly before any window exists.
  if (LoadQvSnp() != 0) return 0;

  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = MainWindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = "qvengine";
  if (!RegisterClassA(&window_class)) return 1;
  RECT frame = {0, 0, 640, 480};
  // There is no sizing border or maximize box, so the player cannot resize the window.
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Grows the rectangle outwards so that the client area stays 640x480. Left and top turn
  // negative: with 3-pixel side borders, left is -3 and right 643, hence the width of 646 taken as
  // right minus left.
  AdjustWindowRect(&frame, style, FALSE);
  HWND window = CreateWindowA("qvengine", "qvengine", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              instance, nullptr);
  if (!window) {
    ShowMessageBox("エラー", "ウィンドウが生成できませんでした。", kMbOk);
    return 0;
  }
  ShowWindow(window, show_command);
  UpdateWindow(window);

  MSG message;
  // The result is 0 for WM_QUIT and -1 for an error, so the comparison must be "> 0" rather than a
  // test for non-zero.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (gQvSnp.module) FreeLibrary(gQvSnp.module);
  return static_cast<int>(message.wParam);
}
