// The text commands: the text style (27), the style query (28), the block end (79), the text
// window and its query (96, 97), the game window query (105) and the two appends (106, 110).
#pragma once

namespace qv {

// Puts the eight handlers into the command handler table, and joins the message text to the
// script machine: the scheduler's message-wait step and the system variables of the current block
// (122 its text, 123 its op codes).
void RegisterTextCommands();

}  // namespace qv
