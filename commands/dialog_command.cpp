/*
 * Runs one script command that either shows a message box or asks for a line of text, and writes
 * the outcome into script variables. CmdDialog binds the arguments first, because the helpers read
 * them back by id from that shared binding. It then shows the cursor and picks one of the two
 * paths. The message box path turns the request into a style, and needs that same style afterwards
 * to translate the button pressed into the script's number.
 */
#include "commands/dialog_command.h"

#include <string>

#include "foundation/engine_state.h"
#include "foundation/message_box.h"
#include "input/input.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/variables.h"
#include "shell/input_dialog.h"

namespace qv {

namespace {

// An argument that was not given reads the same as an empty one.
std::string TextArg(uint32_t id) {
  const BoundArg* arg = ArgById(id);
  return arg ? arg->text : std::string();
}

// A number into the element the output argument names (an integer or floating variable; a text
// variable is a fatal error).
void StoreAnswer(int number) {
  // Zero means there is no answer to store, so the variable keeps its old value.
  const BoundArg* out = ArgById(kDialogOutput);
  if (out && number != 0) VarSetIntElement(out->variable, out->element, number);
}

// The three button ids count by their presence alone; their values are not read. The default
// button and the icon do use their values, and stay 0 when absent.
int8_t RunMessageBox() {
  DialogBoxChoice choice;
  choice.ok_cancel = ArgById(kDialogOkCancel) != nullptr;
  choice.yes_no = ArgById(kDialogYesNo) != nullptr;
  choice.yes_no_cancel = ArgById(kDialogYesNoCancel) != nullptr;
  if (const BoundArg* arg = ArgById(kDialogDefault)) choice.default_button = arg->value;
  if (const BoundArg* arg = ArgById(kDialogIcon)) choice.icon = arg->value;
  const uint32_t style = DialogBoxStyle(choice);
  // Both temporary strings live until the full expression ends, so the pointers stay valid for as
  // long as the box is open.
  const int answer =
      ShowMessageBox(TextArg(kDialogCaption).c_str(), TextArg(kDialogText).c_str(), style);
  StoreAnswer(DialogAnswerNumber(style, answer));
  // Storing into a variable of the wrong type can request a stop, which has to reach the script
  // machine as -1.
  return StopRequested() ? -1 : 0;
}

// Can fill two outputs: the number 1 in the answer variable and the entered text in another.
int8_t RunInputDialog() {
  InputDialogRequest request;
  request.caption = TextArg(kDialogCaption);
  request.label = TextArg(kDialogText);
  request.initial_text = TextArg(kDialogInitialText);
  if (const BoundArg* arg = ArgById(kDialogLimit)) request.limit = arg->value;
  std::string entered;
  // A negative result leaves before either output variable is touched.
  if (ShowInputDialog(request, &entered) < 0) return -1;
  StoreAnswer(1);
  // The stop is tested again because StoreAnswer may just have failed; the text is then not
  // written.
  if (const BoundArg* out = ArgById(kDialogTextOutput); out && !StopRequested())
    VarSetString(out->variable, out->element, entered.c_str());
  return StopRequested() ? -1 : 0;
}

}  // namespace

// Later tests replace the button set, while the default button and icon are added as further bits.
// With ok_cancel and yes_no both set, default_button 2 and icon 4, the result is kMbYesNo,
// kMbDefButton2 and kMbIconError combined.
uint32_t DialogBoxStyle(const DialogBoxChoice& choice) {
  uint32_t style = kMbOk;
  if (choice.ok_cancel) style = kMbOkCancel;
  if (choice.yes_no) style = kMbYesNo;
  if (choice.yes_no_cancel) style = kMbYesNoCancel;
  if (choice.default_button == 2) style |= kMbDefButton2;
  if (choice.default_button == 3) style |= kMbDefButton3;
  static constexpr uint32_t kIcons[] = {0, kMbIconInformation, kMbIconQuestion, kMbIconWarning,
                                        kMbIconError};
  // Entry 0 only fills the array so that the icon number can serve as its index. The range test
  // keeps other script values from indexing outside it.
  if (choice.icon >= 1 && choice.icon <= 4) style |= kIcons[choice.icon];
  return style;
}

int DialogAnswerNumber(uint32_t style, int answer) {
  // The low four bits of a message box style hold the button set; the mask drops the icon and
  // default button bits, which would otherwise match no case.
  switch (style & 0xF) {
    case kMbOk:
    case kMbOkCancel:
      return answer == kIdOk ? 1 : answer == kIdCancel ? 2 : 0;
    case kMbYesNo:
    case kMbYesNoCancel:
      return answer == kIdYes ? 1 : answer == kIdNo ? 2 : answer == kIdCancel ? 3 : 0;
    default:
      return 0;
  }
}

int8_t CmdDialog() {
  if (BindCommandArgs(kCmdCodeDialog) != 0) return -1;
  // The player needs the cursor to answer.
  CursorRequestShow();
  CursorApply();
  // Only the presence of kDialogInput decides, so even a value of 0 opens the text input.
  return ArgById(kDialogInput) ? RunInputDialog() : RunMessageBox();
}

}  // namespace qv
