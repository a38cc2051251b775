// Headless log: the test hook that replaces every modal window of the engine.
//
// Error dialogs, message boxes and dialogs wait for a click; a test run has nobody to click. When the
// environment variable QV_HEADLESS_LOG names a file, each of them is appended to that file as one
// record and answered with its default button instead of being shown. Nothing else in the engine's
// behaviour changes. The variable is read once, at the first use.
//
// Record format, one record per line, fields separated by a tab:
//   <kind> TAB <key>=<value> TAB <key>=<value> ...
// Values are the engine's own bytes (Shift-JIS text stays Shift-JIS) with backslash, tab, CR and LF
// written as \\, \t, \r and \n, so a record never spans lines; the second byte of a double-byte
// character is never escaped, so the log converts cleanly from Shift-JIS before it is read.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qv {

inline constexpr const char* kHeadlessLogVariable = "QV_HEADLESS_LOG";

struct LogField {
  std::string_view key;
  std::string value;
  LogField(std::string_view k, std::string_view v) : key(k), value(v) {}
  LogField(std::string_view k, const char* v) : key(k), value(v ? v : "") {}
  LogField(std::string_view k, int64_t v) : key(k), value(std::to_string(v)) {}
  LogField(std::string_view k, int v) : key(k), value(std::to_string(v)) {}
  LogField(std::string_view k, uint32_t v) : key(k), value(std::to_string(v)) {}
};

// True when the log variable is set to a non-empty path.
bool HeadlessLogEnabled();

// Appends one record; does nothing when the log is off. Safe to call from any thread.
void HeadlessLogRecord(std::string_view kind, std::initializer_list<LogField> fields);

// Development use: when QV_REPORT_COPY names a file, every error report is also appended to it as
// the same record while its dialog is still shown, so that the command that started the engine
// (scripts/dev.sh) can print it on the terminal.
inline constexpr const char* kReportCopyVariable = "QV_REPORT_COPY";
void ReportCopyRecord(std::string_view kind, std::initializer_list<LogField> fields);

// Appends a line whose fields are already escaped (for records with many values).
void HeadlessLogRawLine(std::string_view line);

// The escaping used for values (exposed for tests and for tools that read the log).
std::string EscapeLogValue(std::string_view value);

// Tests point the log elsewhere (or switch it off with an empty path) without touching the
// environment.
void SetHeadlessLogPathForTest(const char* path);

}  // namespace qv
