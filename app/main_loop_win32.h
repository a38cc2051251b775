// The Windows message loop's pump, installed behind the base's PumpPendingMessages.
#pragma once

namespace qv {

// Dispatches the messages waiting for this thread; clears the loop's running byte at WM_QUIT.
void DrainMessages();

}  // namespace qv
