// The command floor's filler of the script machine's command table (script/command_table.h): every
// command's handler joined to its code, and what the handlers enter into the script machine's own
// tables. The program installs it at start (app/install_hooks.h).
#pragma once

namespace qv {

void FillCommandHandlerTable();

}  // namespace qv
