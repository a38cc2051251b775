// The registry read's cost on Windows, in one run: microseconds per read of a value through the
// engine's verbs (the script's key path parsed, the key opened for queries in the 32-bit view, the
// value read, the key closed, the text taken) beside the bare system calls on the same key. Rounds
// alternate so that both sides see the same machine.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/win/microseconds.h"
#include "system/registry.h"

namespace {

constexpr char kBenchKey[] = "Software\\QvRegistryBench";

struct Subject {
  const char* label;
  const char* script_path;  // as a script writes it
  HKEY root;
  const char* subkey;
  const char* name;
};

// One value through the engine's verbs; false when it could not be read.
bool EngineRead(const Subject& subject) {
  qv::RegistryPath path;
  qv::RegistryValue value;
  return qv::ParseRegistryPath(subject.script_path, &path) &&
         qv::RegistryQueryValue(path.root, path.subkey, subject.name, &value) == 0 &&
         !qv::RegistryValueText(value).empty();
}

bool BareRead(const Subject& subject) {
  HKEY key;
  if (RegOpenKeyExA(subject.root, subject.subkey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) !=
      ERROR_SUCCESS)
    return false;
  BYTE buffer[qv::kRegistryValueBytes];
  DWORD type = 0, size = sizeof buffer;
  const LONG status = RegQueryValueExA(key, subject.name, nullptr, &type, buffer, &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

}  // namespace

int main() {
  HKEY made;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kBenchKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY,
                      nullptr, &made, nullptr) != ERROR_SUCCESS)
    return 1;
  const char text[] = "C:\\Program Files\\Game\\data";
  RegSetValueExA(made, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  RegCloseKey(made);

  const Subject subjects[] = {
      {"a game's key (HKCU)", "HKEY_CURRENT_USER/Software/QvRegistryBench", HKEY_CURRENT_USER,
       kBenchKey, "Path"},
      {"Wine's fonts (HKLM)",
       "HKEY_LOCAL_MACHINE/Software/Microsoft/Windows NT/CurrentVersion/Fonts", HKEY_LOCAL_MACHINE,
       "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", "Courier"},
  };
  int failed = 0;
  constexpr int kRounds = 5, kReads = 2000;
  for (const Subject& subject : subjects) {
    if (!EngineRead(subject) || !BareRead(subject)) {
      std::printf("registry read, %s: the value cannot be read\n", subject.label);
      failed = 1;
      continue;
    }
    double engine = 0, bare = 0;
    for (int round = 0; round < kRounds; ++round) {
      engine += MicrosecondsPer(kReads, [&] { EngineRead(subject); });
      bare += MicrosecondsPer(kReads, [&] { BareRead(subject); });
    }
    engine /= kRounds;
    bare /= kRounds;
    std::printf("registry read, %s: %6.1f us; RegOpenKeyExA + RegQueryValueExA: %6.1f us (%.2fx)\n",
                subject.label, engine, bare, engine / bare);
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, kBenchKey);
  return failed;
}
