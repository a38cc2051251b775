#include "foundation/confined_path.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "foundation/settings.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"

namespace qv {

namespace {

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "x:" at the start.
bool HasDrive(std::string_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

// Bytes no single-byte character of a file name may be: control codes, wildcards, quotes and
// the pipe and redirection signs.
bool IsForbiddenByte(uint8_t c) { return c < 0x20 || std::strchr("*?\"<>|", c) != nullptr; }

// Names Windows opens as devices in every folder, with or without an extension.
bool IsDeviceName(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr const char* kDevices[] = {"con",    "prn",     "aux",   "nul",
                                             "conin$", "conout$", "clock$"};
  for (const char* device : kDevices)
    if (EqualsNoCase(base, device)) return true;
  if (base.size() == 4 && std::isdigit(static_cast<unsigned char>(base[3])) &&
      (EqualsNoCase(base.substr(0, 3), "com") || EqualsNoCase(base.substr(0, 3), "lpt")))
    return true;
  return false;
}

// The path's components between '\' (Shift-JIS aware); an empty text between two '\' is kept as an
// empty component.
std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i < path.size(); i += SjisCharLength(path, i)) {
    if (path[i] != '\\') continue;
    parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  parts.push_back(path.substr(start));
  return parts;
}

// ResolveFullPath; a folder the engine names itself may lie on a share ("\\server\share\...").
bool Resolve(const std::string& path, const std::string& current_folder, bool share_allowed,
             std::string* full) {
  if (path.empty()) return false;
  for (size_t i = 0; i < path.size(); i += SjisCharLength(path, i)) {
    const auto c = static_cast<uint8_t>(path[i]);
    if (SjisCharLength(path, i) == 2) continue;
    if (IsForbiddenByte(c) || (c == ':' && !(i == 1 && HasDrive(path)))) return false;
  }
  if (!share_allowed && path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return false;
  // The text to split: a drive-relative "x:name" was refused above, so a drive is followed by '\'.
  std::string joined;
  if (HasDrive(path)) {
    if (path.size() > 2 && path[2] != '\\') return false;
    joined = path;
  } else if (path[0] == '\\') {
    joined = (HasDrive(current_folder) ? current_folder.substr(0, 2) : std::string()) + path;
  } else {
    joined = current_folder;
    if (!joined.empty() && joined.back() != '\\') joined += '\\';
    joined += path;
  }
  std::vector<std::string_view> parts = SplitComponents(joined);
  // The root: "x:", a share's "\\server\share" (a game run from the network; the script's own
  // path may not name one), or nothing for a native path starting with '\'.
  std::string root(parts.front());
  size_t first = 1;
  if (joined.compare(0, 2, "\\\\") == 0) {
    if (parts.size() < 4 || parts[2].empty() || parts[3].empty()) return false;
    root = "\\\\" + std::string(parts[2]) + "\\" + std::string(parts[3]);
    first = 4;
  } else if (!root.empty() && !(root.size() == 2 && HasDrive(root))) {
    return false;
  }
  const bool trailing = parts.back().empty();
  std::vector<std::string_view> kept;
  for (size_t i = first; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return false;
      kept.pop_back();
      continue;
    }
    if (part.back() == '.' || part.back() == ' ' || IsDeviceName(part)) return false;
    kept.push_back(part);
  }
  std::string result = root;
  for (std::string_view part : kept) {
    result += '\\';
    result += part;
  }
  if (trailing || kept.empty()) result += '\\';
  if (result.size() > kMaxFullPathBytes) return false;
  *full = std::move(result);
  return true;
}

}  // namespace

bool ResolveFullPath(const std::string& path, const std::string& current_folder,
                     std::string* full) {
  return Resolve(path, current_folder, false, full);
}

bool ConfinePath(const std::string& path, const std::string& current_folder,
                 const std::vector<std::string>& roots, std::string* full) {
  std::string resolved;
  if (!ResolveFullPath(path, current_folder, &resolved)) return false;
  std::string lowered = resolved;
  ToLowerPath(&lowered);
  if (lowered.back() != '\\') lowered += '\\';
  for (const std::string& root : roots) {
    std::string folder;
    if (root.empty() || !Resolve(root, current_folder, true, &folder)) continue;
    ToLowerPath(&folder);
    if (folder.back() != '\\') folder += '\\';
    if (lowered.compare(0, folder.size(), folder) == 0) {
      *full = std::move(resolved);
      return true;
    }
  }
  return false;
}

bool ConfineScriptPath(const std::string& path, std::string* full) {
  return ConfinePath(path, gPaths.working_folder,
                     {gPaths.data_folder, gPaths.working_folder, gSettings.save_folder,
                      gPaths.appdata_folder, gPaths.documents_folder},
                     full);
}

}  // namespace qv
