// The DirectX version check's share of start-up under Wine: the first check of the process (the
// version resources of eight system libraries read for the first time) and the mean of later
// ones, beside a bare GetSystemDirectoryA, the one system call start-up would make without it.
#include <windows.h>

#include <cstdio>

#include "bench/win/microseconds.h"
#include "system/directx_version.h"

int main() {
  uint32_t major = 0, minor = 0;
  char letter = ' ';
  const double first = MicrosecondsPer(1, [&] { qv::GetDirectXVersion(&major, &minor, &letter); });
  const double later = MicrosecondsPer(50, [&] { qv::GetDirectXVersion(&major, &minor, &letter); });
  char folder[MAX_PATH];
  const double bare = MicrosecondsPer(50, [&] { GetSystemDirectoryA(folder, MAX_PATH); });
  std::printf("DirectX %u.%u%c\n", major, minor, letter);
  std::printf("first check        %10.1f us\n", first);
  std::printf("later checks       %10.1f us each\n", later);
  std::printf("system folder only %10.1f us each\n", bare);
  return major == 0 ? 1 : 0;
}
