// The save data commands: the save command (fill a DNO, write the DNOs to a file or a memory
// slot, pack the slots), the load command and the command that empties every DNO. Image items are
// made and restored here, where the layer tree and the save format meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

struct ObjectNode;

// Handlers: 0 go on, -1 end the task's turn (after an error, or after a group load, whose script
// goes on at the next instruction in the next frame).
int8_t CmdSaveData();
int8_t CmdSaveDataLoad();
int8_t CmdDnoFreeAll();

// Gives the image object at path (node) the saved picture: the object is made anew there with the
// saved size and pixels and default properties (a folder keeps its object and children). 0 or -1
// after reporting.
int SaveRestoreCg(ObjectNode* node, const std::string& path, const uint8_t* payload, size_t size);

}  // namespace qv
