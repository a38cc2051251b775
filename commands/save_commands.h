// The save data commands: the save command (fill a DNO, write the DNOs to a file or a memory
// slot, pack the slots), the load command and the command that empties every DNO. Image items are
// made and restored here, where the layer tree and the save format meet.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

struct ObjectNode;

// Handlers: 0 go on, -1 end the task's turn (after an error, or after a group load, whose script
// goes on at the next instruction in the next frame).
int8_t CmdSaveData();
int8_t CmdSaveDataLoad();
int8_t CmdDnoFreeAll();

// Gives an existing image object the saved picture: its size and pixels. 0 or -1 after reporting.
int SaveRestoreCg(ObjectNode* node, const uint8_t* payload, size_t size);

}  // namespace qv
