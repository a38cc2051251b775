// Plays another program's side of the clipboard from a second process. Steps, run in order:
// "empty" empties the clipboard, "put FILE" puts the file's bytes there as text, "hold_until HELD
// RELEASE MS" opens the clipboard for a window of its own, makes the file HELD (so that a test
// knows others now find it held) and keeps it open until the file RELEASE exists (at most MS
// milliseconds), "expect FILE MS" waits up to MS milliseconds for the clipboard's text to equal
// the file's bytes (exit 1 when it never does, printing what was there).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ReadFile(const char* path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path, "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
  }
  return bytes;
}

// The game polls the clipboard every frame and holds it open a moment each time; on a loaded
// machine it may hold it through many tries, so the tries go on for a minute.
bool OpenWithRetry(HWND owner = nullptr) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 60000) {
    if (OpenClipboard(owner)) return true;
    Sleep(10);
  }
  return false;
}

bool Put(const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (!block) return false;
  std::memcpy(GlobalLock(block), text.data(), text.size());
  GlobalUnlock(block);
  if (!OpenWithRetry()) return false;
  EmptyClipboard();
  const bool placed = SetClipboardData(CF_TEXT, block) != nullptr;
  CloseClipboard();
  return placed;
}

// True once the file exists; false when ms milliseconds pass first.
bool WaitForFile(const char* path, DWORD ms) {
  const DWORD start = GetTickCount();
  while (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount() - start >= ms) return false;
    Sleep(20);
  }
  return true;
}

// The clipboard's text, or "(none)".
std::string Text() {
  if (!OpenWithRetry()) return "(busy)";
  std::string text = "(none)";
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    const SIZE_T size = GlobalSize(block);
    if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
      text.assign(bytes, strnlen(bytes, size));
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* step = argv[i];
    auto value = [&](int k) { return i + k < argc ? argv[i + k] : "0"; };
    if (std::strcmp(step, "empty") == 0) {
      if (!OpenWithRetry()) return 1;
      EmptyClipboard();
      CloseClipboard();
    } else if (std::strcmp(step, "put") == 0) {
      if (!Put(ReadFile(value(1)))) return 1;
      ++i;
    } else if (std::strcmp(step, "hold_until") == 0) {
      // Opened for a window: a clipboard opened without one is open to every other opener
      // without one as well, so only a window keeps the game out.
      HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr);
      if (!window || !OpenWithRetry(window)) return 1;
      if (std::FILE* held = std::fopen(value(1), "wb")) std::fclose(held);
      const bool released = WaitForFile(value(2), static_cast<DWORD>(std::atoi(value(3))));
      CloseClipboard();
      DestroyWindow(window);
      if (!released) return 1;
      i += 3;
    } else if (std::strcmp(step, "expect") == 0) {
      const std::string wanted = ReadFile(value(1));
      const DWORD limit = GetTickCount() + static_cast<DWORD>(std::atoi(value(2)));
      std::string seen;
      while ((seen = Text()) != wanted) {
        if (static_cast<LONG>(GetTickCount() - limit) >= 0) {
          std::fprintf(stderr, "clipboard holds %zu bytes: %s\n", seen.size(), seen.c_str());
          return 1;
        }
        Sleep(20);
      }
      i += 2;
    } else {
      return 2;
    }
  }
  return 0;
}
