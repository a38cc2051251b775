// The Flash movie commands. An open that names a file only checks and keeps the name and the
// rectangle; an open with show = 1 makes the host window and the control for the kept name. The
// query answers from what the open kept and from the control.
//
// An open with show = 1 while a movie is shown closes that movie first: otherwise its window and
// control would be left behind unreachable, and the later close would release the new control
// through the old reference count.
#include "commands/flash_commands.h"

#include <cstdio>

#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"
#include "foundation/window.h"
#include "media/flash_host.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/value_ops.h"
#include "script/variables.h"

namespace qv {

namespace {

int32_t MainImageWidth() { return gWindowRecords[0] ? gWindowRecords[0]->width : 0; }
int32_t MainImageHeight() { return gWindowRecords[0] ? gWindowRecords[0]->height : 0; }

// UTF-16 units of a Shift-JIS text: every character of code page 932 is one unit.
size_t Utf16Units(const std::string& text) {
  size_t units = 0;
  for (size_t pos = 0; pos < text.size(); pos += SjisCharLength(text, pos)) ++units;
  return units;
}

// The shown movie's window and control go; the name and the rectangle stay.
void EndShownFlash() {
  ReleaseFlash();
  gFlash.active = 0;
  gFlash.user_value = 0;
  gFlash.total_frames = 0;
}

// Shows the kept movie; the user value is kept only once the window exists.
void ShowFlash(int32_t user_value) {
  if (gFlash.host_window) EndShownFlash();
  const FlashRect rect =
      FlashOpenRect(gFlash, MainImageWidth(), MainImageHeight(), gFrame.width, gFrame.height,
                    gFrame.present_offset_x, gFrame.present_offset_y);
  void* window = CreateFlashHostWindow(rect);
  if (!window) {
    ErrorBox("", "ウィンドウを生成できませんでした。");
    return;
  }
  gFlash.host_window = window;
  const std::string path = gPaths.working_folder + gFlash.file_name;
  gFlash.total_frames = Utf16Units(path) <= kFlashPathUnits ? CreateFlashControl(window, path) : 0;
  gFlash.user_value = user_value;
  gFlash.active = 1;
}

}  // namespace

int8_t CmdFlashOpen() {
  if (BindCommandArgs(kCmdCodeFlashOpen) != 0) return -1;
  int32_t* const fields[] = {&gFlash.x, &gFlash.y, &gFlash.width, &gFlash.height};
  for (int i = 0; i < 4; ++i) {
    if (const BoundArg* arg = ArgById(kFlashOpenX + i))
      *fields[i] = static_cast<int32_t>(ApplyValueOp(arg->assign_op, *fields[i], arg->value));
  }
  const BoundArg* user = ArgById(kFlashOpenUserValue);
  const int32_t user_value = user ? static_cast<int32_t>(user->value) : 0;
  if (const BoundArg* file = ArgById(kFlashOpenFile)) {
    const int32_t defaults[] = {0, 0, MainImageWidth(), MainImageHeight()};
    for (int i = 0; i < 4; ++i)
      if (!ArgById(kFlashOpenX + i)) *fields[i] = defaults[i];
    const std::string name = NormalizeFlashFileName(file->text);
    const bool readable =
        name.size() <= kFlashFileNameBytes && OpenOwnedFile(name, "rb") != nullptr;
    if (!readable) {
      ReportScriptErrorF(kErrFileMissing, true, {name.c_str()});
      return -1;
    }
    gFlash.file_name = name;
    gFlash.active = 0;
  }
  const BoundArg* show = ArgById(kFlashOpenShow);
  if (show && show->value == 1) ShowFlash(user_value);
  return StopRequested() ? -1 : 0;
}

int8_t CmdFlashClose() {
  if (BindCommandArgs(kCmdCodeFlashClose) != 0) return -1;
  EndShownFlash();
  gFlash.file_name.clear();
  return 0;
}

int8_t CmdFlashInfo() {
  if (BindCommandArgs(kCmdCodeFlashInfo) != 0) return -1;
  const BoundArg* out = ArgById(kFlashInfoOutput);
  int64_t value = 0;
  if (ArgById(kFlashInfoPlaying)) {
    value = IsFlashPlaying();
  } else if (ArgById(kFlashInfoVariable)) {
    value = GetFlashVariable(kFlashScriptVariable);
  } else if (ArgById(kFlashInfoX)) {
    value = gFlash.x;
  } else if (ArgById(kFlashInfoY)) {
    value = gFlash.y;
  } else if (ArgById(kFlashInfoWidth)) {
    value = gFlash.width;
  } else if (ArgById(kFlashInfoHeight)) {
    value = gFlash.height;
  } else if (ArgById(kFlashInfoFrame)) {
    value = gFlash.active ? GetFlashCurrentFrame() : 0;
  } else if (ArgById(kFlashInfoUserValue)) {
    value = gFlash.active ? gFlash.user_value : 0;
  } else if (ArgById(kFlashInfoTotalFrames)) {
    value = gFlash.active ? gFlash.total_frames : 0;
  } else {
    return 0;
  }
  if (out) VarSetIntElement(out->variable, out->element, value);
  return 0;
}

}  // namespace qv
