// The input dialog of the program's resources, asked for by an engine thread and driven by a
// player thread: it is made on the window thread, refuses typing past its limit, cannot be left
// by Escape or the close command, and OK hands back the text.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "foundation/win32_state.h"
#include "shell/input_dialog.h"
#include "tests/win/pump_until.h"

namespace qv {
namespace {

constexpr const char* kCaption = "qv input dialog test";

// What the player thread saw of the dialog.
struct Seen {
  DWORD thread = 0;
  std::string label;
  LRESULT edit_limit = 0;
  std::string typed;        // the edit's text after typing
  bool stays_open = false;  // after Escape and the close command
  UINT close_item = 0;      // the system menu's close item (-1: there is none)
};

std::string Text(HWND window) {
  char text[8192] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Waits for the dialog, types `keys` at the end of its text, tries to leave it without OK, then
// presses OK.
void Play(const char* keys, Seen* seen) {
  HWND dialog = nullptr;
  if (!test::WaitUntil([&dialog] {
        dialog = FindWindowA(MAKEINTATOM(32770), kCaption);
        return dialog && IsWindowVisible(dialog);
      }))
    return;
  seen->thread = GetWindowThreadProcessId(dialog, nullptr);
  seen->label = Text(GetDlgItem(dialog, 1001));
  seen->close_item = GetMenuState(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND);
  HWND edit = GetDlgItem(dialog, 1000);
  seen->edit_limit = SendMessageA(edit, EM_GETLIMITTEXT, 0, 0);
  const LRESULT end = GetWindowTextLengthA(edit);
  SendMessageA(edit, EM_SETSEL, end, end);
  for (const char* key = keys; *key; ++key) SendMessageA(edit, WM_CHAR, *key, 1);
  seen->typed = Text(edit);
  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  seen->stays_open = IsWindow(dialog) && IsWindowVisible(dialog);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// Shows the dialog from an engine thread while this thread, the window thread, pumps; returns the
// dialog's answer.
int ShowFromEngineThread(const InputDialogRequest& request, const char* keys, std::string* text,
                         Seen* seen) {
  gWin32.instance = GetModuleHandleA(nullptr);
  gWin32.main_window = nullptr;
  // An earlier test's window may have posted its quit to this thread. A modal dialog that meets a
  // pending quit ends at once with OK and no text, so whether this test saw its dialog would depend
  // on which the pump happened to take first.
  MSG quit;
  while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  EXPECT_TRUE(StartWindowThreadRunner());
  std::atomic<bool> done{false};
  int answer = 0;
  std::thread engine([&] {
    answer = PlatformInputDialog(request, text);
    done = true;
  });
  std::thread player([&] { Play(keys, seen); });
  test::PumpUntilOrEndRun([&done] { return done.load(); }, "the input dialog's answer");
  engine.join();
  player.join();
  StopWindowThreadRunner();
  return answer;
}

TEST(InputDialogWin32, TypingPastTheLimitIsRefusedAndOnlyOkEndsIt) {
  const InputDialogRequest request = {kCaption, "Who are you?", "ab", 5};
  std::string text;
  Seen seen;
  EXPECT_EQ(ShowFromEngineThread(request, "cdefg", &text, &seen), 1);
  EXPECT_EQ(seen.thread, GetCurrentThreadId());
  EXPECT_EQ(seen.label, "Who are you?");
  EXPECT_EQ(seen.edit_limit, 5);
  EXPECT_EQ(seen.typed, "abcde");
  EXPECT_TRUE(seen.stays_open);
  EXPECT_EQ(seen.close_item, static_cast<UINT>(-1));
  EXPECT_EQ(text, "abcde");
}

TEST(InputDialogWin32, WithoutALimitTheEditHoldsWhatTheResultKeeps) {
  const InputDialogRequest request = {kCaption, "", std::string(5000, 'x'), 0};
  std::string text;
  Seen seen;
  EXPECT_EQ(ShowFromEngineThread(request, "", &text, &seen), 1);
  EXPECT_EQ(seen.edit_limit, static_cast<LRESULT>(kInputDialogTextBytes));
  EXPECT_EQ(text, std::string(kInputDialogTextBytes, 'x'));
}

}  // namespace
}  // namespace qv
