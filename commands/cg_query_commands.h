// Deleting pictures and asking about them: the delete command removes a picture (or a folder with
// everything in it), the query command writes one property of a picture, one of its pixels or an
// edge of its visible area into a script variable.
#pragma once

#include <cstdint>

namespace qv {

// 0 (also when there is nothing to delete), -1 after an error.
int8_t CmdCgDelete();
// A picture that does not exist answers 0, 0.0 or "" by the variable's type.
int8_t CmdCgInfo();

}  // namespace qv
