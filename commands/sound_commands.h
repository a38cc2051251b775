// The sound commands: make sounds and folders of sounds in the sound tree and send them commands
// (set), remove them (delete), read one property into a variable (info). They run on the script
// thread and never touch the device: every change is a command posted to the sound thread's ring,
// and the command waits for the sound thread where the script must see the result (the open of
// a file, the start of a play, a pause, the stop before a new file or a delete).
#pragma once

#include <cstdint>

namespace qv {

struct ObjectNode;

int8_t CmdSoundSet();
int8_t CmdSoundDelete();
int8_t CmdSoundInfo();

// Stops a sound and, once the stop is done, unlinks and frees it. A stop the full ring refused
// leaves the node in place.
void DeleteSoundNode(ObjectNode* node);
// Deletes a folder's children, depth first.
void DeleteSoundChildren(ObjectNode* folder);
void DeleteSoundFolder(ObjectNode* folder);

}  // namespace qv
