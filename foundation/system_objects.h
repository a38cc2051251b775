// The four object trees and their built-in nodes.
//
// Layers live in the layer tree (folder "W0" is the main window's picture), script tasks in the
// task tree (the object "SYSTEM" is the main task), sounds in the sound tree (folder "S0") and menu
// items in the menu tree (folder "M0"). Each tree has a current folder against which scripts'
// relative paths resolve.
#pragma once

#include <string>
#include <string_view>

#include "foundation/object_tree.h"

namespace qv {

struct ObjectTree {
  ObjectNode root;
  std::string current_folder;
};

struct SystemObjects {
  ObjectTree layers;
  ObjectTree tasks;
  ObjectTree sounds;
  ObjectTree menus;
  bool created = false;
};

extern SystemObjects gObjects;

// Builds the four trees with their built-in nodes; the layer root and "W0" take the client size.
// Returns 0, or -1 after reporting (100010 or a picture too large).
int CreateSystemObjects(int32_t client_width, int32_t client_height);

// Window 0 takes the layer tree's "W0" folder as its layer root, whose picture is marked as a
// window's root. 0, or -1 when the window record or the folder does not exist.
int AttachMainWindowLayerRoot();

// The layer-tree object a script names, resolved against the layer tree's current folder; null
// when there is none. *failed is set after a path error was reported.
ObjectNode* FindLayerObject(std::string_view name, std::string* path, bool* failed);

// Frees every node and payload of the four trees (shutdown and tests).
void ReleaseSystemObjects();

}  // namespace qv
