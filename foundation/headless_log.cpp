#include "foundation/headless_log.h"

#include "foundation/file_io.h"
#include "foundation/sjis_text.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qv {
namespace {

struct HeadlessLogState {
  std::mutex lock;
  bool resolved = false;
  std::string path;
};

HeadlessLogState gHeadlessLog;

HeadlessLogState& LogState() { return gHeadlessLog; }

const std::string& ResolvedPath(HeadlessLogState& state) {
  if (!state.resolved) {
    const char* value = std::getenv(kHeadlessLogVariable);
    state.path = value ? value : "";
    state.resolved = true;
  }
  return state.path;
}

}  // namespace

std::string EscapeLogValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // A double-byte character passes whole: its second byte may equal '\' and is not one, so
    // the log reads right after conversion from Shift-JIS.
    if (SjisCharLength(value, i) == 2) {
      out.append(value.substr(i, 2));
      ++i;
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

bool HeadlessLogEnabled() {
  HeadlessLogState& state = LogState();
  std::lock_guard<std::mutex> guard(state.lock);
  return !ResolvedPath(state).empty();
}

void HeadlessLogRawLine(std::string_view text) {
  HeadlessLogState& state = LogState();
  std::lock_guard<std::mutex> guard(state.lock);
  const std::string& path = ResolvedPath(state);
  if (path.empty()) return;
  std::string line(text);
  line += '\n';
  // Opened per record in append mode so that records of a second instance, or of a process that
  // crashes right after, are never lost in a buffer.
  if (OwnedFile file{std::fopen(path.c_str(), "ab")}) {
    std::fwrite(line.data(), 1, line.size(), file.get());
  }
}

namespace {

std::string RecordLine(std::string_view kind, std::initializer_list<LogField> fields) {
  std::string line(kind);
  for (const LogField& field : fields) {
    line += '\t';
    line += field.key;
    line += '=';
    line += EscapeLogValue(field.value);
  }
  return line;
}

}  // namespace

void HeadlessLogRecord(std::string_view kind, std::initializer_list<LogField> fields) {
  if (!HeadlessLogEnabled()) return;
  HeadlessLogRawLine(RecordLine(kind, fields));
}

void ReportCopyRecord(std::string_view kind, std::initializer_list<LogField> fields) {
  static std::mutex lock;
  // Read at each report (they are few), so that a test can set it.
  const char* path = std::getenv(kReportCopyVariable);
  if (!path || !*path) return;
  std::string line = RecordLine(kind, fields) + '\n';
  std::lock_guard<std::mutex> guard(lock);
  if (OwnedFile file{std::fopen(path, "ab")}) {
    std::fwrite(line.data(), 1, line.size(), file.get());
  }
}

void SetHeadlessLogPathForTest(const char* path) {
  HeadlessLogState& state = LogState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.path = path ? path : "";
  state.resolved = true;
}

}  // namespace qv
