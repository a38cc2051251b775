// Our stand-in for "emotedriver.dll": the engine only tests that it exists.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
