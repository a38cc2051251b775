// The image set command: creates picture and folder objects in the layer tree and sets their
// properties. Every numeric property changes by its argument's assignment operator, so a script
// can set, add, subtract, multiply or divide; what changes is marked for the compositor, and any
// visible change asks the Direct3D renderer to draw again.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct ImagePayload;
struct ObjectNode;

// Room for the mask path and second-layer name: 260 bytes and the NUL.
inline constexpr size_t kCgPathTextBytes = 260;

// The command handler: 0 go on, -1 end the task's turn after an error.
int8_t CmdCgSet();

// Makes a folder object of width x height (normalised path) with a zeroed picture, marked to be
// composed. The folder's payload, or null after reporting.
ImagePayload* CreateNamedCg(const std::string& path, int32_t width, int32_t height, int64_t key);

}  // namespace qv
