// The headless engine's command line: its own options, the data folder, then the game's arguments.
//
//   qvheadless [--frames N] [--png FRAME=FILE]... [--log FILE] [--start-ms MS] [--seed N] FOLDER
//   [ARG]...
//
// Options come first, each with its value in the next argument; the first argument that does not
// start with "--" is the folder, and everything after it belongs to the game, options or not.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qv {

struct HeadlessOptions {
  uint64_t max_frames = 0;                   // 0: until the game ends
  std::map<uint64_t, std::string> pictures;  // frame (from 1) -> PNG file
  const char* log = nullptr;                 // points into argv
  uint32_t start_ms = 0;
  bool seed_given = false;
  uint32_t seed = 0;
  std::string folder;
  std::vector<std::string> game_args;
};

// 0, or -1 with what is wrong in *problem (the options read before it are kept).
int ParseHeadlessOptions(int argc, char** argv, HeadlessOptions* options, std::string* problem);

}  // namespace qv
