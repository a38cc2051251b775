// The error dialog "IDD_QVE": the text, Exit, and in debug mode an Edit button that opens the
// script file at the error line in the editor the system associates with it.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstring>
#include <string>

#include "app/error_dialog_win32.h"
#include "foundation/engine_config.h"
#include "foundation/error_report.h"
#include "foundation/platform.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"
#include "foundation/win32_state.h"
#include "input/input.h"
#include "input/key_presses.h"

namespace qv {

namespace {

constexpr int kTextControl = 1032;
constexpr int kEditButton = 1033;
constexpr int kExitButton = 1034;

struct DialogContent {
  const char* caption;
  std::string text;
};

void OpenEditor(HWND dialog) {
  std::string path = gPaths.data_folder + gErrorReport.editor_file;
  char executable[264] = {};
  if (reinterpret_cast<intptr_t>(FindExecutableA(path.c_str(), nullptr, executable)) <= 32) return;
  // Some systems cut the returned path at its first blank; put the blank back.
  size_t length = std::strlen(executable);
  if (length + 1 < sizeof executable && executable[length + 1] != '\0') {
    executable[length] = ' ';
    length = std::strlen(executable);
  }
  while (length > 0 && executable[length - 1] == ' ') executable[--length] = '\0';
  if (length == 0) return;
  std::string parameters =
      EditorParameters(FileNamePart(executable), path, gErrorReport.editor_line);
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = gWin32.main_window ? gWin32.main_window : dialog;
  info.lpFile = executable;
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExA(&info) && info.hProcess) CloseHandle(info.hProcess);
}

INT_PTR CALLBACK ErrorDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* content = reinterpret_cast<const DialogContent*>(lparam);
      HMENU system_menu = GetSystemMenu(dialog, FALSE);
      if (system_menu) DeleteMenu(system_menu, SC_CLOSE, MF_BYCOMMAND);
      DrawMenuBar(dialog);
      SetWindowTextA(dialog, content->caption);
      SetDlgItemTextA(dialog, kTextControl, DialogTextWithCrLf(content->text).c_str());
      int focus = kExitButton;
      if (!gEngineConfig.debug_mode) {
        DestroyWindow(GetDlgItem(dialog, kEditButton));
      } else if (gErrorReport.editor_file.empty()) {
        EnableWindow(GetDlgItem(dialog, kEditButton), FALSE);
      } else {
        EnableWindow(GetDlgItem(dialog, kEditButton), TRUE);
        focus = kEditButton;
      }
      SendMessageA(dialog, DM_SETDEFID, focus, 0);
      SetFocus(GetDlgItem(dialog, focus));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == kExitButton) {
        EndDialog(dialog, kExitButton);
        return TRUE;
      }
      if (LOWORD(wparam) == kEditButton) {
        OpenEditor(dialog);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

void RunErrorDialog(void* context) {
  const ModalKeys keys;
  DialogBoxParamA(gWin32.instance, "IDD_QVE", gWin32.main_window, ErrorDialogProc,
                  reinterpret_cast<LPARAM>(context));
}

}  // namespace

void ShowErrorDialog(const char* caption, const std::string& text) {
  // The player needs the cursor to press a button. A show request keeps the cursor's display
  // count balanced; a ShowCursor call of its own would leave it one too high once the engine hides
  // the cursor again, and on the engine thread would count for the wrong thread.
  CursorRequestShow();
  CursorApply();
  DialogContent content{caption, text};
  // Made on the window thread, which owns its owner, the main window, and pumps its messages.
  RunOnWindowThread(RunErrorDialog, &content);
}

}  // namespace qv
