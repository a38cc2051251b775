// The E-mote commands: the E-mote command drives an E-mote layer's player (timelines, option,
// switch, parameters, variables, two further calls); the query command writes a player's state
// into a script variable. Both address the layer by object name; an object that does not exist is
// no error, and nothing goes to a layer without a player.
#pragma once

#include <cstdint>

namespace qv {

// 0, or -1 when binding fails, the object path is invalid or ids 20/21 name variables of the
// wrong type.
int8_t CmdEmote();
int8_t CmdEmoteInfo();

}  // namespace qv
