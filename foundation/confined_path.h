// Paths a script may write to. A script's path can hold player text (a typed name, a dropped
// file), so the files it saves, copies over or deletes and the folders it makes or removes are kept
// inside the folders the engine hands to scripts: the data, working and save folders and the
// player's application-data and documents folders. The check works on the full path as Windows
// would resolve it, so no spelling reaches outside.
#pragma once

#include <string>
#include <vector>

namespace qv {

// Longest full path the engine's file calls take (MAX_PATH less the terminator).
inline constexpr size_t kMaxFullPathBytes = 259;

// Resolves `path` against `current_folder` (a full path; '\' separators, Shift-JIS text): '.'
// and '..' are taken out and repeated '\' collapse, a trailing '\' is kept. Refused (false):
// device and long-path prefixes ("\\"), alternate streams and drive-relative paths (a ':' anywhere
// but after a leading drive letter), wildcards and other characters no file name may hold, device
// names ("con", "nul.txt", "com1"), names ending in '.' or ' ' (Windows would drop them), a '..'
// above the root, and a full path over kMaxFullPathBytes.
bool ResolveFullPath(const std::string& path, const std::string& current_folder, std::string* full);

// ResolveFullPath, then true only when the result lies inside one of `roots` (full or relative
// folders, resolved the same way; ASCII letters compared without regard to case).
bool ConfinePath(const std::string& path, const std::string& current_folder,
                 const std::vector<std::string>& roots, std::string* full);

// ConfinePath against the engine's own folders (the working folder is the current one).
bool ConfineScriptPath(const std::string& path, std::string* full);

}  // namespace qv
