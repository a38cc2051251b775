// The world the engine starts with: the four object trees and their built-in nodes, each holding
// the payload of its tree's kind, and window 0's hold on its layer root. The trees themselves are
// foundation state; this file knows every payload kind, so it sits above all of them.
#include "app/world.h"

#include "foundation/memory.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "media/sound_record.h"
#include "script/script_task.h"
#include "shell/menu_item.h"

namespace qv {

namespace {

// Builds the layer, task, sound and menu trees in that order, and the first builder that fails
// ends the run with -1, leaving what was already built in gObjects. Each builder sets its tree's
// free function before it makes a payload, fills the root, and then adds its built-in folders.
// AttachMainWindowLayerRoot looks "W0" up by name, so it can only succeed once the layer tree
// stands.
void FreeImage(void* p) {
  auto* payload = static_cast<ImagePayload*>(p);
  // With a count of 2 the first call only lowers it to 1; the second reaches 0 and frees the
  // picture.
  if (payload && --payload->reference_count == 0) FreeImagePayload(payload);
}
void FreeTask(void* p) { FreeScriptTask(static_cast<ScriptTask*>(p)); }
void FreeSound(void* p) { FreeMemory(p); }
void FreeMenu(void* p) { FreeMenuItemPayload(static_cast<MenuItemPayload*>(p)); }

int CreateLayerTree(int32_t width, int32_t height) {
  ObjectTree& tree = gObjects.layers;
  tree.free_payload = FreeImage;
  ImagePayload* root = NewImagePayload(&tree.root);
  if (!root) return -1;
  // The root is given a size but no pixel buffer here; only W0's picture gets one.
  root->width = width;
  root->height = height;
  tree.current_folder = "W0";
  ObjectNode* w0 = CreateObjectNode(&tree.root, "W0", true, 0);
  ImagePayload* picture = NewImagePayload(w0);
  if (!picture) return -1;
  // The size is set after the buffer is obtained, so a failed allocation never leaves a size
  // written here without pixels.
  picture->pixels = AllocCgBuffer(nullptr, width, height, nullptr);
  if (!picture->pixels) return -1;
  picture->width = width;
  picture->height = height;
  return 0;
}

int CreateTaskTree() {
  ObjectTree& tree = gObjects.tasks;
  tree.free_payload = FreeTask;
  if (!CreateScriptTask(&tree.root)) return -1;
  tree.current_folder.clear();
  ObjectNode* unnamed = CreateObjectNode(&tree.root, "", true, 100);
  if (!unnamed || !CreateScriptTask(unnamed)) return -1;
  ObjectNode* system = CreateObjectNode(&tree.root, "SYSTEM", false, 100);
  ScriptTask* main_task = system ? CreateScriptTask(system) : nullptr;
  if (!main_task) return -1;
  // Only SYSTEM's task gets this mark; the root's and the unnamed folder's tasks are left as
  // created.
  main_task->main_task = 1;
  return 0;
}

int CreateSoundTree() {
  ObjectTree& tree = gObjects.sounds;
  tree.free_payload = FreeSound;
  if (!CreateSoundRecord(&tree.root)) return -1;
  tree.current_folder = "S0";
  ObjectNode* s0 = CreateObjectNode(&tree.root, "S0", true, 1);
  return s0 && CreateSoundRecord(s0) ? 0 : -1;
}

int CreateMenuTree() {
  ObjectTree& tree = gObjects.menus;
  tree.free_payload = FreeMenu;
  if (!CreateMenuItemPayload(&tree.root, "")) return -1;
  tree.current_folder = "M0";
  ObjectNode* m0 = CreateObjectNode(&tree.root, "M0", true, 0);
  return m0 && CreateMenuItemPayload(m0, "M0") ? 0 : -1;
}

}  // namespace

int CreateSystemObjects(int32_t client_width, int32_t client_height) {
  // Set before any tree exists, so it stays true after a failure; the return value alone tells
  // success.
  gObjects.created = true;
  if (CreateLayerTree(client_width, client_height) != 0) return -1;
  if (CreateTaskTree() != 0) return -1;
  if (CreateSoundTree() != 0) return -1;
  return CreateMenuTree();
}

int AttachMainWindowLayerRoot() {
  WindowRecord* record = gWindowRecords[0];
  ObjectNode* w0 = FindChildFolder(&gObjects.layers.root, "W0");
  // Everything is checked before the first write, so a failure changes neither the record nor the
  // picture.
  if (!record || !w0 || !w0->payload) return -1;
  record->layer_root = w0;
  static_cast<ImagePayload*>(w0->payload)->window_root = 1;
  return 0;
}

}  // namespace qv
