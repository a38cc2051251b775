#include "foundation/display_state.h"

namespace qv {

DisplayState gDisplay;

}  // namespace qv
