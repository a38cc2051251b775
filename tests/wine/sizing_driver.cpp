// Sizes another program's main window as a player would, from a second process: the words after
// the window title are steps run in order, each printing what it saw on a line of its own:
//   "drag EDGE DX DY"  presses the left button on the frame's EDGE (right, bottom, bottomright),
//                      moves the cursor by DX, DY in steps and lets go, all through SendInput, so
//                      that the system's own sizing loop runs; prints "drag EDGE" and the hit-test
//   "maximise", "minimise", "restore"  posts the system command and waits for the window's state
//   "client"           prints "client W H" (GetClientRect) once the size has settled
//   "origin"           prints "origin X Y", the client area's top-left corner on the screen
//   "workarea"         prints "workarea W H"
//   "command ID"       posts WM_COMMAND with ID, as a menu choice does
//   "close"            posts WM_CLOSE, as the frame's close button does
//   "children"         prints "children N", then "child CLASS VISIBLE X Y W H" for every window
//                      below the main window (its rectangle in the main window's client)
// Every wait is bounded; a step that times out prints "timeout STEP" and the driver exits with 3.
// Exits with 1 when the window is not found, 2 on a bad step.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Far above the normal time: a loaded machine answers late, and a wait that ends early reads as a
// fault of the engine.
constexpr DWORD kWaitLimitMs = 60000;
constexpr DWORD kPollMs = 10;

HWND gWindow = nullptr;

template <typename Done>
bool WaitUntil(Done done, DWORD limit_ms = kWaitLimitMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > limit_ms) return false;
    Sleep(kPollMs);
  }
  return true;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The window and its client keep the same rectangles through several trips of the window's thread
// through its message loop (each poll waits for a sent message to be answered): the engine has
// answered every message the last step caused, whose corrections move the window again. Counting
// trips, not time, holds on a loaded machine, where one trip can take longer than a quiet spell.
bool WaitSettled() {
  constexpr int kQuietPolls = 15;
  RECT last_window = {}, last_client = {};
  int quiet = 0;
  return WaitUntil([&] {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(gWindow, WM_NULL, 0, 0, SMTO_NORMAL, kWaitLimitMs, &answer)) return false;
    RECT window, client;
    GetWindowRect(gWindow, &window);
    GetClientRect(gWindow, &client);
    quiet = SameRect(window, last_window) && SameRect(client, last_client) ? quiet + 1 : 0;
    last_window = window;
    last_client = client;
    return quiet >= kQuietPolls;
  });
}

bool InMoveSize(bool wanted) {
  const DWORD thread = GetWindowThreadProcessId(gWindow, nullptr);
  return WaitUntil([&] {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread, &info)) return false;
    return ((info.flags & GUI_INMOVESIZE) != 0) == wanted;
  });
}

// The cursor to a screen pixel, by absolute input normalised to the primary screen.
void MoveCursor(int x, int y) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = static_cast<LONG>((static_cast<long long>(x) * 65536 + w - 1) / w);
  input.mi.dy = static_cast<LONG>((static_cast<long long>(y) * 65536 + h - 1) / h);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof input);
}

void Button(bool up) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = up ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &input, sizeof input);
}

bool CursorAt(int x, int y) {
  return WaitUntil([&] {
    POINT p;
    return GetCursorPos(&p) && p.x == x && p.y == y;
  });
}

// A point on the frame's edge, inside its sizing border.
bool EdgePoint(const char* edge, const RECT& r, POINT* point) {
  const int inset = 2;
  const POINT middle = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  if (std::strcmp(edge, "right") == 0)
    *point = {r.right - inset, middle.y};
  else if (std::strcmp(edge, "bottom") == 0)
    *point = {middle.x, r.bottom - inset};
  else if (std::strcmp(edge, "bottomright") == 0)
    *point = {r.right - inset, r.bottom - inset};
  else
    return false;
  return true;
}

bool Drag(const char* edge, int dx, int dy) {
  RECT r;
  GetWindowRect(gWindow, &r);
  POINT from;
  if (!EdgePoint(edge, r, &from)) return false;
  MoveCursor(from.x, from.y);
  if (!CursorAt(from.x, from.y)) return false;
  const LRESULT hit = SendMessageA(gWindow, WM_NCHITTEST, 0, MAKELPARAM(from.x, from.y));
  std::printf("drag %s hit %ld\n", edge, static_cast<long>(hit));
  Button(false);
  if (!InMoveSize(true)) return false;
  // Steps of a few pixels, as a hand moves: the cursor is where it was sent before the next.
  constexpr int kSteps = 12;
  for (int i = 1; i <= kSteps; ++i) {
    const int x = from.x + dx * i / kSteps, y = from.y + dy * i / kSteps;
    MoveCursor(x, y);
    if (!CursorAt(x, y)) return false;
    Sleep(kPollMs);
  }
  Button(true);
  return InMoveSize(false) && WaitSettled();
}

// Waits for the state the command leads to: a minimised window comes back in the state it had
// before, maximised or not.
bool SysCommand(WPARAM command) {
  const bool was_minimised = IsIconic(gWindow) != 0;
  PostMessageA(gWindow, WM_SYSCOMMAND, command, 0);
  const bool reached = WaitUntil([&] {
    switch (command) {
      case SC_MAXIMIZE:
        return IsZoomed(gWindow) != 0;
      case SC_MINIMIZE:
        return IsIconic(gWindow) != 0;
      default:
        return !IsIconic(gWindow) && (was_minimised || !IsZoomed(gWindow));
    }
  });
  return reached && WaitSettled();
}

}  // namespace

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  char name[128] = {};
  GetClassNameA(child, name, sizeof name);
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, gWindow, reinterpret_cast<POINT*>(&rect), 2);
  std::printf("child %s %d %ld %ld %ld %ld\n", name, IsWindowVisible(child) ? 1 : 0, rect.left,
              rect.top, rect.right - rect.left, rect.bottom - rect.top);
  return TRUE;
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

void PrintChildren() {
  int count = 0;
  EnumChildWindows(gWindow, CountChild, reinterpret_cast<LPARAM>(&count));
  std::printf("children %d\n", count);
  EnumChildWindows(gWindow, PrintChild, 0);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gWindow = FindWindowA(nullptr, argv[1]);
  if (!gWindow) return 1;
  for (int i = 2; i < argc; ++i) {
    const char* step = argv[i];
    bool done = true;
    if (std::strcmp(step, "drag") == 0 && i + 3 < argc) {
      done = Drag(argv[i + 1], std::atoi(argv[i + 2]), std::atoi(argv[i + 3]));
      i += 3;
    } else if (std::strcmp(step, "maximise") == 0) {
      done = SysCommand(SC_MAXIMIZE);
    } else if (std::strcmp(step, "minimise") == 0) {
      done = SysCommand(SC_MINIMIZE);
    } else if (std::strcmp(step, "restore") == 0) {
      done = SysCommand(SC_RESTORE);
    } else if (std::strcmp(step, "client") == 0) {
      done = WaitSettled();
      RECT client;
      GetClientRect(gWindow, &client);
      std::printf("client %ld %ld\n", client.right, client.bottom);
    } else if (std::strcmp(step, "origin") == 0) {
      POINT origin = {0, 0};
      ClientToScreen(gWindow, &origin);
      std::printf("origin %ld %ld\n", origin.x, origin.y);
    } else if (std::strcmp(step, "workarea") == 0) {
      RECT work;
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      std::printf("workarea %ld %ld\n", work.right - work.left, work.bottom - work.top);
    } else if (std::strcmp(step, "command") == 0 && i + 1 < argc) {
      PostMessageA(gWindow, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[++i])), 0);
    } else if (std::strcmp(step, "children") == 0) {
      PrintChildren();
    } else if (std::strcmp(step, "close") == 0) {
      PostMessageA(gWindow, WM_CLOSE, 0, 0);
    } else {
      return 2;
    }
    std::fflush(stdout);
    if (!done) {
      std::printf("timeout %s\n", step);
      return 3;
    }
  }
  return 0;
}
