// The project file: the engine configuration and the script that comes first, as
// "key = value" lines.
#include <cstdlib>

#include "foundation/sjis_text.h"
#include "tools/script_compiler/script_writer_internal.h"

namespace qv::script_writer {

// Each line is applied to *project as soon as it is read, so a later line with the same key
// replaces the earlier value.
int ParseProject(const SourceFile& source, Project* project, std::string* error) {
  project->config.title.clear();
  std::vector<std::string_view> lines = SplitLines(source.text);
  for (size_t n = 1; n <= lines.size(); ++n) {
    std::string_view line = lines[n - 1];
    size_t start = line.find_first_not_of(" \t");
    // A comment is recognized only at the start of a line: in "title = a // b" the title is "a //
    // b".
    if (start == std::string_view::npos || line.substr(start, 2) == "//") continue;
    // The first '=' splits the line, so a value may contain more of them.
    size_t equals = line.find('=');
    auto trim = [](std::string_view text) {
      size_t a = text.find_first_not_of(" \t");
      size_t b = text.find_last_not_of(" \t");
      return a == std::string_view::npos ? std::string() : std::string(text.substr(a, b - a + 1));
    };
    if (equals == std::string_view::npos) {
      *error = Where(source.name, n) + "a line is 'key = value'";
      return -1;
    }
    std::string key = trim(line.substr(0, equals));
    std::string value = trim(line.substr(equals + 1));
    if (key == "title") {
      if (value.size() > kMaxTitleBytes) {
        *error = Where(source.name, n) + "a title longer than 128 bytes";
        return -1;
      }
      project->config.title = value;
      continue;
    }
    if (key == "first") {
      project->first = value;
      continue;
    }
    char* end = nullptr;
    long number = std::strtol(value.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12a" leaves *end nonzero. An empty
    // value leaves *end at 0 and needs its own test. A number too large for long is clamped to its
    // limits, which the range checks below refuse.
    if (value.empty() || *end != 0) {
      *error = Where(source.name, n) + "'" + key + "' takes a whole number";
      return -1;
    }
    struct Switch {
      const char* key;
      long max;
      uint8_t* field;
    } switches[] = {
        {"show_at_first_frame", 1, &project->config.show_after_first_frame},
        {"engine_thread", 1, &project->config.engine_thread},
        {"debug", 1, &project->config.debug_mode},
        {"sound", 2, &project->config.sound_switch},
        {"resizable", 1, &project->config.resizable},
        {"framed", 1, &project->config.framed},
    };
    bool known = false;
    for (const Switch& s : switches) {
      if (key != s.key) continue;
      // The range is checked before the cast to uint8_t, which would turn 256 into 0.
      if (number < 0 || number > s.max) {
        *error = Where(source.name, n) + "'" + key + "' is 0.." + std::to_string(s.max);
        return -1;
      }
      *s.field = static_cast<uint8_t>(number);
      known = true;
    }
    // For the two sizes, known means "in range": a width of 9000 leaves it false and ends in the
    // 0..8192 error below, while other unknown keys return here.
    if (key == "width") {
      project->config.client_width = static_cast<int32_t>(number);
      known = number >= 0 && number <= 8192;
    } else if (key == "height") {
      project->config.client_height = static_cast<int32_t>(number);
      known = number >= 0 && number <= 8192;
    } else if (!known) {
      *error = Where(source.name, n) + "unknown setting '" + key + "'";
      return -1;
    }
    if (!known) {
      *error = Where(source.name, n) + "'" + key + "' is 0..8192";
      return -1;
    }
  }
  // Checked after the loop because width and height may come in either order. 640 x 0 is refused,
  // since only both zeros together stand for the screen's size.
  int32_t w = project->config.client_width;
  int32_t h = project->config.client_height;
  if (!(w == 0 && h == 0) && (w < 128 || h < 16)) {
    *error = source.name + ": the window is 0 x 0 (the screen's size) or at least 128 x 16";
    return -1;
  }
  return 0;
}

}  // namespace qv::script_writer
