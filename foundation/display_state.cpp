#include "foundation/display_state.h"

namespace qv {

DisplayState gDisplay;

void ResetDisplayState() { gDisplay = DisplayState(); }

}  // namespace qv
