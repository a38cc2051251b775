// The picture command: one call runs at most one picture operation on image objects of the layer
// tree (a scaling, a filter, a rotation, a blit or wipe between pictures, a differential copy, a
// trim or resize, a copy or move, an exchange of two objects, a Direct3D paste or capture), and can
// besides select a font slot and draw a line of text into a picture. Which operation runs is
// decided only by which argument ids the script gives: two fixed chains are tested in order and
// the first operation given in each runs.
#pragma once

#include <cstdint>

namespace qv {

// 0 when the command finished (also when the picture it names does not exist), -1 after an error.
int8_t CmdCgProcess();

}  // namespace qv
