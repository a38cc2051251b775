/*
 * Turns an error number and its arguments into one text, records it, and shows it or logs it. Both
 * public report functions end in Report, which differs for them only in whether the running
 * script's position goes in front. The state in gErrorReport is shared by all threads and is
 * written here without taking the engine lock, while silencing is kept per thread. A fatal report
 * ends by setting the stop flag, and nothing here clears it.
 */
#include "foundation/error_report.h"

#include <cstdio>
#include <cstring>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/headless_log.h"
#include "foundation/message_box.h"

namespace qv {

ErrorReportState gErrorReport;

namespace {
ErrorDialogShower gErrorDialogShower = nullptr;

void ShowErrorDialog(const char* caption, const std::string& text) {
  if (gErrorDialogShower) {
    gErrorDialogShower(caption, text);
    return;
  }
  std::fprintf(stderr, "[error dialog] %s: %s\n", caption ? caption : "", text.c_str());
}
}  // namespace

void SetErrorDialogShower(ErrorDialogShower shower) { gErrorDialogShower = shower; }

void ResetErrorReport() {
  // The installed position source outlives a reset; caption, debug mode and the dialog-shown mark
  // go back to their defaults.
  ScriptPositionSource source = gErrorReport.position_source;
  gErrorReport = ErrorReportState();
  gErrorReport.position_source = source;
}

namespace {

thread_local bool tReportsSilenced = false;

}  // namespace

// The earlier value is kept so that scopes can nest: when an inner one ends, the thread stays
// silent until the outermost one ends too.
SilentReports::SilentReports() : was_silent_(tReportsSilenced) { tReportsSilenced = true; }
SilentReports::~SilentReports() { tReportsSilenced = was_silent_; }
bool ReportsSilenced() { return tReportsSilenced; }

namespace {

void Report(uint32_t number, bool fatal, bool with_position, std::initializer_list<ErrorArg> args) {
  // Leaves before any state is touched, so a silenced report does not use up the run's single
  // dialog.
  if (tReportsSilenced) return;
  // Cleared for every report that gets this far, so one without a position does not leave an
  // earlier script's file behind.
  gErrorReport.editor_file.clear();
  gErrorReport.editor_line = 1;

  // The prefix is plain text: a script file name holding '%' must not act as a conversion.
  std::string prefix;
  ScriptPosition position;
  if (with_position && gErrorReport.position_source && gErrorReport.position_source(&position)) {
    prefix = FormatErrorText(kScriptPositionFormat,
                             {position.file.c_str(), static_cast<int64_t>(position.line)});
    gErrorReport.editor_file = position.file;
    gErrorReport.editor_line = position.line;
  }
  std::string text = prefix + FormatErrorText(GetErrorText(number), args);
  // The prefix comes on top of the formatted message, so the joined text is cut again.
  TruncateSjis(&text, kMaxErrorTextBytes);
  gErrorReport.last_number = number;
  gErrorReport.last_text = text;

  bool show = !gErrorReport.dialog_shown;
  // Marked before the dialog opens, so a report raised while it is still up does not open a second
  // one. Headless runs mark it too, and log the result as "dialog".
  gErrorReport.dialog_shown = true;
  ReportCopyRecord("error", {{"number", number},
                             {"fatal", fatal ? 1 : 0},
                             {"caption", gErrorReport.caption},
                             {"text", text}});
  if (HeadlessLogEnabled()) {
    if (fatal) StopFlag.store(1, std::memory_order_release);
    HeadlessLogRecord("error", {{"number", number},
                                {"fatal", fatal ? 1 : 0},
                                {"dialog", show ? 1 : 0},
                                {"caption", gErrorReport.caption},
                                {"text", text}});
    return;
  }
  // The run stops once the player has read why: with the engine thread, a stop seen earlier makes
  // the window thread close the main window, and the dialog it owns with it, before it shows.
  if (show) ShowErrorDialog(gErrorReport.caption, text);
  if (fatal) StopFlag.store(1, std::memory_order_release);
}

}  // namespace

void ReportScriptErrorF(uint32_t number, bool fatal, std::initializer_list<ErrorArg> args) {
  Report(number, fatal, true, args);
}

void ReportErrorF(uint32_t number, bool fatal, std::initializer_list<ErrorArg> args) {
  Report(number, fatal, false, args);
}

void ReportLibraryNotices() {
  // The caption stays in place for later reports until ResetErrorReport.
  gErrorReport.caption = kLicenseCaption;
  ReportError(kErrLibraryNotices, true);
}

int ErrorBox(const char* caption, const char* format, std::initializer_list<ErrorArg> args) {
  return ShowMessageBox(caption, FormatErrorText(format, args).c_str(), kMbOk | 0x1000);
}

std::string DialogTextWithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  TruncateSjis(&out, 2047);
  return out;
}

namespace {

struct EditorFormat {
  const char* name;
  const char* format;
  bool line_first;  // the line number is the first conversion, else the path is
};

// Parameters that open the file at the line in each editor.
constexpr EditorFormat kEditorFormats[] = {
    {"apsaly.exe", " /j%d %s", true},       {"EmEditor.exe", " \"%s\" /l %d", false},
    {"Ginnie.exe", " \"%s\" /r%d", false},  {"GinnieFE.exe", " \"%s\" /r%d", false},
    {"Jcref.exe", " \"%s\" /r%d", false},   {"JmEdit2.exe", " \"%s\"/%d", false},
    {"K2Editor.exe", " %s /j%d", false},    {"MIW.exe", " \"%s+%d\"", false},
    {"oseditor2.exe", " /j%d %s", true},    {"otbedit.exe", " %s /r%d", false},
    {"QXW32.exe", " -J%d \"%s\"", true},    {"tepa.exe", " /j%d \"%s\"", true},
    {"TeraPad.exe", " /jl=%d %s", true},    {"whinny.exe", " \"%s/%d\"", false},
    {"WZEDITOR.exe", " %s /j%d", false},    {"sakura.exe", " \"%s\" -Y=%d", false},
    {"hidemaru.exe", " /j%d \"%s\"", true},
};

}  // namespace

std::string EditorParameters(const std::string& editor_name, const std::string& path,
                             uint32_t line) {
  const char* file = path.c_str();
  int l = static_cast<int>(line);
  for (const EditorFormat& editor : kEditorFormats) {
    if (!EqualsNoCase(editor_name, editor.name)) continue;
    return editor.line_first ? FormatErrorText(editor.format, {l, file}, 4096)
                             : FormatErrorText(editor.format, {file, l}, 4096);
  }
  // An unlisted editor gets the path alone, unquoted, and the line is dropped.
  return " " + path;
}

}  // namespace qv
