// Paths a script writes to can hold player text. Whatever the bytes, a path the check lets through
// lies under one of the roots, with no '.' or '..' left in it, no stream, device prefix or
// wildcard, no longer than the file calls take, and checking it again changes nothing. The check
// the file commands make, against the engine's own folders, holds to the same.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/confined_path.h"
#include "foundation/settings.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"

namespace {

std::string Lowered(std::string text) {
  qv::ToLowerPath(&text);
  return text;
}

// Traps unless `full`, let through for `current` and `roots`, holds to everything above.
void CheckConfined(const std::string& full, const std::string& current,
                   const std::vector<std::string>& roots) {
  if (full.size() > qv::kMaxFullPathBytes) __builtin_trap();
  const std::string lowered = Lowered(full) + "\\";
  bool inside = false;
  for (std::string root : roots) {
    if (root.size() < 2 || root[1] != ':') root = (root[0] == '\\' ? "" : current) + root;
    root = Lowered(root);
    if (root.back() != '\\') root += '\\';
    inside = inside || lowered.compare(0, root.size(), root) == 0;
  }
  if (!inside) __builtin_trap();
  size_t start = 0;
  for (size_t i = 0; i < full.size(); i += qv::SjisCharLength(full, i)) {
    const char c = full[i];
    if (qv::SjisCharLength(full, i) == 2) continue;
    if (c == '*' || c == '?' || (c == ':' && i != 1)) __builtin_trap();
    if (c != '\\') continue;
    const std::string part = full.substr(start, i - start);
    if (part == "." || part == "..") __builtin_trap();
    start = i + 1;
  }
  std::string again;
  if (!qv::ConfinePath(full, current, roots, &again) || again != full) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks a Windows or a native folder; the rest is the path.
  const bool native = (data[0] & 1) != 0;
  const std::string current = native ? "\\tmp\\game\\" : "c:\\game\\";
  const std::vector<std::string> roots =
      native ? std::vector<std::string>{"\\tmp\\game\\", "save\\", "\\home\\p\\documents"}
             : std::vector<std::string>{"c:\\game\\", "save\\", "c:\\users\\p\\appdata\\"};
  const std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string full;
  if (qv::ConfinePath(path, current, roots, &full)) CheckConfined(full, current, roots);
  // The same through the engine's own folders, as the file commands check a script's path.
  qv::gPaths.working_folder = current;
  qv::gPaths.data_folder = roots[0];
  qv::gSettings.save_folder = roots[1];
  qv::gPaths.appdata_folder = roots[2];
  qv::gPaths.documents_folder = roots[2];
  if (qv::ConfineScriptPath(path, &full)) CheckConfined(full, current, roots);
  return 0;
}
