/*
 * Registers the one callback through which graphics reaches the text code.
 */
#include "text/text_hooks.h"

#include "graphics/picture/cg_nodes.h"
#include "text/message_text.h"

namespace qv {

void InstallTextHooks() { SetTextLayerRelease(ForgetTextLayer); }

}  // namespace qv
