// Plays a player's keyboard from a second process, as the system's own input: the words after the
// window title are steps run in order: "down VK" and "up VK" send a key through SendInput,
// "minimise" minimises the window, "sleep MS" waits, "command ID" posts a menu choice (WM_COMMAND)
// and "close" the system menu's close. A title written "dialog:TITLE" names a dialog or message box
// (class "#32770"), which may share its title with the game's window. Exits with 1 when the window
// is not found.
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

void SendKey(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  constexpr char kDialogPrefix[] = "dialog:";
  constexpr size_t kDialogPrefixLength = sizeof kDialogPrefix - 1;
  HWND window = std::strncmp(argv[1], kDialogPrefix, kDialogPrefixLength) == 0
                    ? FindWindowA("#32770", argv[1] + kDialogPrefixLength)
                    : FindWindowA(nullptr, argv[1]);
  if (!window) return 1;
  for (int i = 2; i < argc; ++i) {
    const char* step = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "0";
    if (std::strcmp(step, "minimise") == 0) {
      ShowWindow(window, SW_MINIMIZE);
      continue;
    }
    if (std::strcmp(step, "close") == 0) {
      PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      continue;
    }
    ++i;
    if (std::strcmp(step, "down") == 0 || std::strcmp(step, "up") == 0)
      SendKey(static_cast<WORD>(std::atoi(value)), step[0] == 'u');
    else if (std::strcmp(step, "command") == 0)
      PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(std::atoi(value)), 0);
    else if (std::strcmp(step, "sleep") == 0)
      Sleep(static_cast<DWORD>(std::atoi(value)));
  }
  return 0;
}
