/*
 * Reads argv in one pass from left to right: option and value pairs, then the folder, then the
 * rest unchanged. Values go straight into the options struct, and the first error returns through
 * Fail. A repeated option replaces its earlier value, while --png keeps one file per frame number.
 */
#include "app/headless_options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qv {

namespace {

// A whole decimal count: no sign, no blanks, nothing after the digits, no overflow.
bool ParseCount(const char* text, uint64_t* value) {
  char* end = nullptr;
  // strtoull sets errno on overflow but doesn't clear it on success, so a stale error would reject
  // a good number.
  errno = 0;
  unsigned long long parsed = std::strtoull(text, &end, 10);
  // An empty value leaves end at text; "12x" leaves it at the x.
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return false;
  *value = parsed;
  return true;
}

int Fail(std::string* problem, std::string text) {
  *problem = std::move(text);
  return -1;
}

}  // namespace

int ParseHeadlessOptions(int argc, char** argv, HeadlessOptions* options, std::string* problem) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Fail(problem, "missing value after " + option);
    const char* value = argv[++i];
    if (option == "--frames") {
      if (!ParseCount(value, &options->max_frames)) return Fail(problem, "--frames takes a count");
    } else if (option == "--png") {
      const char* equals = std::strchr(value, '=');
      uint64_t frame = 0;
      // "12=a=b.png" splits at the first '=': frame 12, file "a=b.png".
      if (!equals || !ParseCount(std::string(value, equals).c_str(), &frame) || frame == 0 ||
          equals[1] == '\0')
        return Fail(problem, "--png takes FRAME=FILE with a frame from 1");
      options->pictures[frame] = equals + 1;
    } else if (option == "--log") {
      options->log = value;
    } else if (option == "--start-ms") {
      uint64_t ms = 0;
      // Compared in 64 bits, so 4294967296 is refused rather than cut to 0 by the cast.
      if (!ParseCount(value, &ms) || ms > UINT32_MAX)
        return Fail(problem, "--start-ms takes milliseconds");
      options->start_ms = static_cast<uint32_t>(ms);
    } else if (option == "--seed") {
      uint64_t seed = 0;
      if (!ParseCount(value, &seed) || seed > UINT32_MAX)
        return Fail(problem, "--seed takes 0..4294967295");
      // Tells --seed 0 apart from no seed.
      options->seed_given = true;
      options->seed = static_cast<uint32_t>(seed);
    } else {
      return Fail(problem, "unknown option " + option);
    }
  }
  if (i >= argc) return Fail(problem, "no data folder");
  options->folder = argv[i++];
  for (; i < argc; ++i) options->game_args.emplace_back(argv[i]);
  return 0;
}

}  // namespace qv
