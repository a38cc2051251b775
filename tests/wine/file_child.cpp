// A program a game starts through the file command: "file_child MS MARKER [FOLDER]" waits MS
// milliseconds, deletes every file in FOLDER (relative to the current folder), and only then
// writes the file MARKER, so a game that waited for it finds both done.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Sleep(static_cast<DWORD>(std::atoi(argv[1])));
  if (argc > 3) {
    const std::string folder = argv[3];
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          DeleteFileA((folder + "\\" + found.cFileName).c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
  }
  FILE* marker = std::fopen(argv[2], "wb");
  if (!marker) return 1;
  std::fputs("done", marker);
  return std::fclose(marker) == 0 ? 0 : 1;
}
