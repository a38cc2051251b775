// Our stand-in for the settings tool that the engine starts for the "/qvcfg" switch. It has no
// window: it records how it was started in the headless log, so tests can see the hand-over.
#include <windows.h>

#include <string>

#include "foundation/headless_log.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::string args;
  for (int i = 1; i < __argc; ++i) {
    if (i > 1) args += ' ';
    args += __argv[i];
  }
  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  qv::HeadlessLogRecord("settings_tool", {{"args", args}, {"folder", folder}});
  return 0;
}
