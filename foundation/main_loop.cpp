/*
 * Holds the shared loop state and forwards message pumping to the installed function, if any.
 */
#include "foundation/main_loop.h"

namespace qv {

LoopState gLoop;

void ResetLoopState() { gLoop = LoopState(); }

namespace {
MessagePump gMessagePump = nullptr;
}  // namespace

void SetMessagePump(MessagePump pump) { gMessagePump = pump; }

void PumpPendingMessages() {
  if (gMessagePump) gMessagePump();
}

}  // namespace qv
