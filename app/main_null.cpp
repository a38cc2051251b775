// qvheadless: the engine on Linux without windows. It runs a game's data folder with the headless
// twins of the Windows layer: the same start-up order, frames and shutdown as the program, the
// frames composed into memory, modal windows answered as the headless log describes, and the
// variable dump written to that log at the end. The clock is the engine's own and moves only as
// the frames are paced, so frame N of a run is the same picture every time.
//
//   qvheadless [--frames N] [--png FRAME=FILE]... [--log FILE] [--start-ms MS] [--seed N] FOLDER
//   [ARG]...
//
// --frames ends the run after N frames (otherwise it runs until the game ends); --png saves the
// picture of window 0 after that frame as an 8-bit RGB PNG file; --log names the headless log
// (else QV_HEADLESS_LOG does); --start-ms sets the clock's first reading and --seed the random
// numbers' seed (else the clock's first reading seeds them). ARGs are the game's
// command line. The summary line on standard output gives the frames run, why the run ended and
// the wall time the frames took. Exit code: 0 after a run, 1 when start-up ended the program,
// 2 for a bad command line.
#include <png.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/headless_options.h"
#include "app/install_hooks.h"
#include "app/startup_sequence.h"
#include "foundation/engine_state.h"
#include "foundation/headless_log.h"
#include "foundation/main_loop.h"
#include "foundation/platform.h"
#include "foundation/startup.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "media/movie_player.h"
#include "shell/shell_hooks.h"

namespace qv {

namespace {

int Usage(const char* problem) {
  std::fprintf(stderr,
               "qvheadless: %s\n"
               "usage: qvheadless [--frames N] [--png FRAME=FILE]... [--log FILE] [--start-ms MS] "
               "[--seed N] FOLDER [ARG]...\n",
               problem);
  return 2;
}

// Enters the data folder and takes the engine's paths from it.
int SetEnginePaths(const std::string& folder) {
  char resolved[PATH_MAX];
  if (!realpath(folder.c_str(), resolved) || chdir(resolved) != 0) {
    std::fprintf(stderr, "qvheadless: cannot enter the data folder %s\n", folder.c_str());
    return -1;
  }
  SetNativeEnginePaths(resolved, "qvheadless", &gPaths);
  return 0;
}

// Window 0's picture as 8-bit RGB rows, unfiltered. 0, or -1 with a message.
int SavePicture(const std::string& path, uint64_t frame) {
  WindowRecord* record = gWindowRecords[0];
  const ImagePayload* root = record ? PayloadOf(record->layer_root) : nullptr;
  if (!root || !root->pixels || root->width <= 0 || root->height <= 0) {
    std::fprintf(stderr, "qvheadless: frame %llu: window 0 has no picture\n",
                 static_cast<unsigned long long>(frame));
    return -1;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "qvheadless: cannot write %s\n", path.c_str());
    return -1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const size_t width = static_cast<size_t>(root->width);
  std::vector<uint8_t> row(width * 3);
  int result = -1;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, root->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int32_t y = 0; y < root->height; ++y) {
      const uint8_t* bgra = root->pixels + static_cast<size_t>(y) * width * 4;
      for (size_t x = 0; x < width; ++x) {
        row[x * 3] = bgra[x * 4 + 2];
        row[x * 3 + 1] = bgra[x * 4 + 1];
        row[x * 3 + 2] = bgra[x * 4];
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    result = 0;
  }
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) result = -1;
  if (result != 0) std::fprintf(stderr, "qvheadless: cannot write %s\n", path.c_str());
  return result;
}

double WallMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The main loop without a message queue: frames until the game ends or the limit is reached.
int RunFrames(const HeadlessOptions& options) {
  uint64_t frames = 0;
  double frame_ms = 0;
  const char* ended_by = "the game";
  int result = 0;
  while (gStartup.loop_running) {
    if (options.max_frames != 0 && frames == options.max_frames) {
      ended_by = "the frame limit";
      break;
    }
    if (StopRequested()) {
      RequestQuit();
      continue;
    }
    // Where the Windows layer drains its messages: the movie's end arrives here.
    EndHeadlessMovieWhenDue();
    const double start = WallMs();
    const uint8_t stop = RunFrame();
    frame_ms += WallMs() - start;
    ++frames;
    auto picture = options.pictures.find(frames);
    if (picture != options.pictures.end() && SavePicture(picture->second, frames) != 0) result = 1;
    if (stop != 0) RequestQuit();
  }
  std::printf("qvheadless: %llu frames, ended by %s, %.3f ms in frames\n",
              static_cast<unsigned long long>(frames), ended_by, frame_ms);
  for (const auto& [frame, path] : options.pictures)
    if (frame > frames) {
      std::fprintf(stderr, "qvheadless: the run ended before frame %llu (%s)\n",
                   static_cast<unsigned long long>(frame), path.c_str());
      result = 1;
    }
  return result;
}

}  // namespace

}  // namespace qv

int main(int argc, char** argv) {
  using namespace qv;
  InstallHooks();
  HeadlessOptions options;
  std::string problem;
  if (ParseHeadlessOptions(argc, argv, &options, &problem) != 0) return Usage(problem.c_str());
  if (options.log) setenv(kHeadlessLogVariable, options.log, 1);
  if (SetEnginePaths(options.folder) != 0) return 2;

  gHeadlessPlatform.time_fixed = true;
  gHeadlessPlatform.time_ms = options.start_ms;
  gHeadlessPlatform.random_seed_fixed = options.seed_given;
  gHeadlessPlatform.random_seed = options.seed;
  std::vector<char*> game_argv = {argv[0]};
  for (std::string& arg : options.game_args) game_argv.push_back(arg.data());
  CopyCommandLine(static_cast<int>(game_argv.size()), game_argv.data(), &gCommandArgs);

  int exit_code = 1;
  if (InitApplication() == 0) exit_code = RunFrames(options);
  ShutdownEngine();
  return exit_code;
}
