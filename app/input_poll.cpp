/*
 * Hands each step to another module and keeps no state.
 */
#include "app/input_poll.h"

#include "app/shell.h"
#include "input/input.h"
#include "script/scheduler.h"

namespace qv {

void PollInput() {
  PollInputDevices();
  UpdatePauseState();
  ApplyDragRequest();
}

}  // namespace qv
