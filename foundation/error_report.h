// Error reporter: every failure a player or a script author should see is reported once, where it
// is found, by number.
//
// A report builds the text (with the running script's file and line in front when the caller asks
// for the script position), stores the caller's fatal flag into the stop flag, and shows the error
// dialog for the first error of the run only. A non-fatal report never clears a stop flag that is
// already set: once the run is ending, nothing may resurrect it. With the headless log on, every
// report is also written there.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "foundation/error_texts.h"

namespace qv {

inline constexpr const char* kDefaultErrorCaption = "DEREZU Debug Info.";
inline constexpr const char* kLicenseCaption = "License Information";

// Where the running script stands, for the prefix of script errors. The script engine installs
// the source; without one (start-up, tools) reports carry no prefix.
struct ScriptPosition {
  std::string file;
  uint32_t line = 0;
};
using ScriptPositionSource = bool (*)(ScriptPosition* position);

struct ErrorReportState {
  const char* caption = kDefaultErrorCaption;
  bool dialog_shown = false;  // at most one error dialog per run
  bool debug_mode = false;    // the Edit button exists only in debug mode
  std::string editor_file;    // script file and line of the last prefixed report
  uint32_t editor_line = 1;
  uint32_t last_number = 0;  // the last reported number and its formatted text
  std::string last_text;
  ScriptPositionSource position_source = nullptr;
};

extern ErrorReportState gErrorReport;

void ResetErrorReport();

// While one lives, reports and message boxes of its thread are dropped: no text, no box, no log
// record, no stop. For work done ahead of its step whose failures the step itself finds again and
// reports in their place (start-up's read-ahead).
class SilentReports {
 public:
  SilentReports();
  ~SilentReports();
  SilentReports(const SilentReports&) = delete;
  SilentReports& operator=(const SilentReports&) = delete;

 private:
  bool was_silent_;
};
// True on a thread whose reports are dropped.
bool ReportsSilenced();

void ReportScriptErrorF(uint32_t number, bool fatal, std::initializer_list<ErrorArg> args);
void ReportErrorF(uint32_t number, bool fatal, std::initializer_list<ErrorArg> args);
inline void ReportScriptError(uint32_t number, bool fatal) {
  ReportScriptErrorF(number, fatal, {});
}
inline void ReportError(uint32_t number, bool fatal) { ReportErrorF(number, fatal, {}); }

// Shows the library notices in the error dialog under the licence caption, as a fatal report: the
// "/info" switch, and a program started without its script compiler, end this way.
void ReportLibraryNotices();

// A message box outside the error dialog (start-up messages): the text is formatted by the same
// safe formatter, shown with no owner.
int ErrorBox(const char* caption, const char* format, std::initializer_list<ErrorArg> args = {});

// The dialog text: every LF preceded by CR, at most 2047 bytes.
std::string DialogTextWithCrLf(const std::string& text);

// Command-line parameters for opening `path` at `line` in the editor named `editor_name`
// (compared without regard to ASCII case).
std::string EditorParameters(const std::string& editor_name, const std::string& path,
                             uint32_t line);

// Shows the modal error dialog (the shell's, with its Edit button in debug mode). Installed once at
// program start, before anything can report; a program that installs none (the headless engine,
// tests, tools) gets the caption and text on stderr.
using ErrorDialogShower = void (*)(const char* caption, const std::string& text);
void SetErrorDialogShower(ErrorDialogShower shower);

}  // namespace qv
