/*
 * Answers a message box by the first route that applies: silenced reports take the default answer,
 * the headless log records the box with that answer, then the installed shower asks; with none,
 * stderr gets the text.
 */
#include "foundation/message_box.h"

#include <cstdio>

#include "foundation/error_report.h"
#include "foundation/headless_log.h"

namespace qv {

namespace {
MessageBoxShower gMessageBoxShower = nullptr;
}  // namespace

void SetMessageBoxShower(MessageBoxShower shower) { gMessageBoxShower = shower; }

int DefaultMessageBoxAnswer(uint32_t style) {
  // Rows are button sets, columns the default button's position; spare columns repeat the row's
  // last button.
  static constexpr int kButtons[6][3] = {
      {kIdOk, kIdOk, kIdOk},
      {kIdOk, kIdCancel, kIdCancel},
      {kIdAbort, kIdRetry, kIdIgnore},
      {kIdYes, kIdNo, kIdCancel},
      {kIdYes, kIdNo, kIdNo},
      {kIdRetry, kIdCancel, kIdCancel},
  };
  uint32_t set = style & 0xF;
  if (set > 5) set = 0;
  // Style 0x124 gives set 4 and index 1, so the answer is kIdNo.
  uint32_t index = (style >> 8) & 0xF;
  if (index > 2) index = 0;
  return kButtons[set][index];
}

int ShowMessageBox(const char* caption, const char* text, uint32_t style) {
  if (ReportsSilenced()) return DefaultMessageBoxAnswer(style);
  if (HeadlessLogEnabled()) {
    int answer = DefaultMessageBoxAnswer(style);
    HeadlessLogRecord("msgbox", {{"caption", caption}, {"text", text}, {"style", style},
                                 {"answer", answer}});
    return answer;
  }
  if (gMessageBoxShower) return gMessageBoxShower(caption, text, style);
  std::fprintf(stderr, "[msgbox] %s: %s\n", caption ? caption : "", text ? text : "");
  return DefaultMessageBoxAnswer(style);
}

}  // namespace qv
