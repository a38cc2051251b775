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

// Frees one payload of a tree's kind; set by whoever builds the tree, since only the payload's
// own subsystem knows how.
using PayloadFree = void (*)(void*);

struct ObjectTree {
  ObjectNode root;
  std::string current_folder;
  PayloadFree free_payload = nullptr;
};

struct SystemObjects {
  ObjectTree layers;
  ObjectTree tasks;
  ObjectTree sounds;
  ObjectTree menus;
  bool created = false;
};

extern SystemObjects gObjects;

// The layer-tree object a script names, resolved against the layer tree's current folder; null
// when there is none. *failed is set after a path error was reported.
ObjectNode* FindLayerObject(std::string_view name, std::string* path, bool* failed);

// Frees every node and payload of the four trees (shutdown and tests), each payload through its
// tree's free function.
void ReleaseSystemObjects();

}  // namespace qv
