// qvappend: makes a game's single-file program from a built engine and the game's pack.
//
// Exit codes: 0 written, 1 refused or failed (nothing written at the output name), 2 bad usage.

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/append_data.h"

namespace {

// main prints this to stdout for -h or --help and ends with 0; UsageError prints it to stderr
// after the complaint. The format has %s for it, so a percent sign here would be printed as it
// stands.
constexpr char kUsage[] =
    "usage: qvappend ENGINE.exe PACK.qpf [--preview PREVIEW.bmp] [--replace] -o OUTPUT.exe\n"
    "  Writes OUTPUT.exe: the engine with the pack (and a screen saver preview) appended.\n"
    "  --preview FILE  a 24-bit uncompressed BMP; the output then runs as a screen saver\n"
    "  --replace       drop the data already appended to ENGINE.exe instead of refusing it\n"
    "  Ship QVSnp.dll beside OUTPUT.exe: without it the program shows the QVSnp.dll error\n"
    "  box with error number 126 and ends. Only a pack holding qvbin\\qvcfg.qbn makes a\n"
    "  finished game; a game run from its loose qvbin folder, or a pack without it, starts the\n"
    "  script compiler system\\DEDid\\DEDid.exe, and without that the program shows the\n"
    "  library notices (\"License Information\") and ends: that box means \"no script compiler\".\n";

// Joins the two texts with nothing between them, so `what` must bring its own trailing space:
// "unknown option " and "-x" print as "unknown option -x". It returns 2 so that main can leave
// with `return UsageError(...)`.
int UsageError(const char* what, const char* argument) {
  std::fprintf(stderr, "qvappend: %s%s\n%s", what, argument, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qv::AppendRequest request;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // An option that needs a value but stands last fails its own branch below and falls through to
    // the '-' branch, which then reports "unknown option or missing value: -o".
    bool has_value = i + 1 < argc;
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(arg, "-o") == 0 && has_value) {
      request.output_path = argv[++i];
    } else if (std::strcmp(arg, "--preview") == 0 && has_value) {
      request.preview_path = argv[++i];
      // Refused here, because after the loop an empty name could not be told from a missing
      // --preview.
      if (request.preview_path.empty()) return UsageError("empty file name after ", arg);
    } else if (std::strcmp(arg, "--replace") == 0) {
      request.replace = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      // A lone "-" does not come here, as its second character is the terminator; it counts as a
      // file name.
      return UsageError(has_value ? "unknown option " : "unknown option or missing value: ", arg);
    } else if (positional == 0) {
      request.engine_path = arg;
      ++positional;
    } else if (positional == 1) {
      request.pack_path = arg;
      ++positional;
    } else {
      return UsageError("unexpected argument ", arg);
    }
  }
  if (positional != 2) return UsageError("give the engine program and the pack", "");
  // Catches both a missing -o and an empty name given after it.
  if (request.output_path.empty()) return UsageError("give the output with -o", "");
  if (request.engine_path.empty() || request.pack_path.empty())
    return UsageError("empty file name", "");

  std::string error;
  if (qv::AppendDataFiles(request, &error) < 0) {
    std::fprintf(stderr, "qvappend: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
