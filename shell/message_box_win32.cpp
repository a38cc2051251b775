#include <windows.h>

#include "shell/message_box_win32.h"

#include "foundation/platform.h"
#include "input/key_presses.h"

namespace qv {

namespace {

struct MessageBoxWork {
  const char* caption;
  const char* text;
  uint32_t style;
  int answer;
};

void RunMessageBox(void* context) {
  auto* work = static_cast<MessageBoxWork*>(context);
  const ModalKeys keys;
  // Boxes are task-modal and topmost so they cannot hide behind a borderless game window. No
  // caption gives the system's default one ("Error").
  work->answer = MessageBoxA(nullptr, work->text ? work->text : "", work->caption,
                             static_cast<UINT>(work->style) | MB_TASKMODAL | MB_TOPMOST);
}

}  // namespace

int PlatformMessageBox(const char* caption, const char* text, uint32_t style) {
  // Task-modal disables the windows of the calling thread only: made on the thread that owns the
  // game's windows, a box from the engine or sound thread holds the game still while it shows.
  MessageBoxWork work = {caption, text, style, 0};
  RunOnWindowThread(RunMessageBox, &work);
  return work.answer;
}

}  // namespace qv
