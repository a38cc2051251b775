// The input dialog "IDD_QVI" of the program's resources: label 1001, edit box 1000 and OK.
#include <windows.h>

#include "foundation/platform.h"
#include "foundation/sjis_text.h"
#include "foundation/win32_state.h"
#include "input/key_presses.h"
#include "shell/input_dialog.h"

namespace qv {

namespace {

constexpr int kEditControl = 1000;
constexpr int kLabelControl = 1001;

// InputDialogState: what the command hands the dialog procedure, and what it gets back.
struct InputDialogState {
  const InputDialogRequest* request;
  std::string* text;
  INT_PTR result;
};

void ReadEnteredText(HWND edit, std::string* text) {
  const int length = GetWindowTextLengthA(edit);
  text->assign(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  const int copied = GetWindowTextA(edit, text->data(), static_cast<int>(text->size()));
  text->resize(static_cast<size_t>(copied > 0 ? copied : 0));
  TruncateSjis(text, kInputDialogTextBytes);
}

INT_PTR CALLBACK InputDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      const InputDialogRequest& request = *reinterpret_cast<InputDialogState*>(lparam)->request;
      // Without its close box the dialog can only be left with OK.
      if (HMENU system_menu = GetSystemMenu(dialog, FALSE))
        DeleteMenu(system_menu, SC_CLOSE, MF_BYCOMMAND);
      DrawMenuBar(dialog);
      SetWindowTextA(dialog, request.caption.c_str());
      SetDlgItemTextA(dialog, kEditControl, request.initial_text.c_str());
      SetDlgItemTextA(dialog, kLabelControl, request.label.c_str());
      SendDlgItemMessageA(dialog, kEditControl, EM_LIMITTEXT, InputDialogEditLimit(request.limit),
                          0);
      SetFocus(GetDlgItem(dialog, kEditControl));
      return FALSE;  // the focus is set
    }
    case WM_COMMAND:
      // Escape and Alt+F4 arrive as IDCANCEL and are ignored.
      if (LOWORD(wparam) == IDOK) {
        auto* state = reinterpret_cast<InputDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
        ReadEnteredText(GetDlgItem(dialog, kEditControl), state->text);
        EndDialog(dialog, 1);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

void RunInputDialog(void* context) {
  auto* state = static_cast<InputDialogState*>(context);
  const ModalKeys keys;
  state->result = DialogBoxParamA(gWin32.instance, "IDD_QVI", gWin32.main_window, InputDialogProc,
                                  reinterpret_cast<LPARAM>(state));
}

}  // namespace

int PlatformInputDialog(const InputDialogRequest& request, std::string* text) {
  InputDialogState state = {&request, text, -1};
  RunOnWindowThread(RunInputDialog, &state);
  // 0 (an owner that is no window) or -1: the dialog was never shown.
  return state.result == 1 ? 1 : -1;
}

}  // namespace qv
