// The text floor stands above graphics: graphics never calls into it by name. What the floors
// below must reach in the text floor is handed to them as hooks, all installed here at start-up.
#pragma once

namespace qv {

// Installs the layer tree's text-layer release (a released node of the message text's picture
// takes the text layer with it).
void InstallTextHooks();

}  // namespace qv
