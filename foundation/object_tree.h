// Named-object trees: pictures and layers, menu items, script tasks and sounds all live in trees of
// one node type, addressed by '/'-separated paths.
//
// A node's name hash is MurmurHash2 of its bytes with bit 31 set for folders, so a folder and an
// object of the same name can be siblings and never match each other. Children are kept in
// ascending order key; equal keys keep insertion order (a new child goes before the first child
// with a larger key). Script paths are resolved against the tree's current folder: ':' at the
// start names the root, "./" is dropped, "../" climbs one level but never above the root, and a
// trailing '/' names a folder. Names are compared byte for byte; Shift-JIS double-byte characters
// are stepped over as units, so a second byte that equals '/' or '.' is never a separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr uint8_t kNodeObject = 0;
inline constexpr uint8_t kNodeFolder = 1;
inline constexpr uint32_t kFolderHashBit = 0x80000000u;

struct ObjectNode {
  ObjectNode* first_child;
  ObjectNode* last_child;
  ObjectNode* prev_sibling;
  ObjectNode* next_sibling;
  ObjectNode* parent;
  char* name;  // heap copy with a terminating NUL
  uint32_t name_length;
  uint32_t name_hash;
  int32_t child_count;
  int64_t order_key;
  uint8_t kind;
  void* payload;
};

// Lookup modes of FindObjectByPath.
enum class FindMode : uint8_t { kObject = 0, kFolder = 1, kEither = 2 };

// Node name hash: the low 31 bits, with bit 31 for a folder.
uint32_t NodeNameHash(std::string_view name, bool folder);

// Writes the normalised path (relative to the tree's root, no leading '/'). Returns 1 when it named
// a folder (the trailing '/' is removed), 0 otherwise, -1 after reporting a blank (100242).
int ResolveObjectPath(std::string* out, std::string_view relative, std::string_view current_folder,
                      bool allow_blanks);

// Finds a node by normalised path from start; a missing folder on the way reports 100230.
ObjectNode* FindObjectByPath(ObjectNode* start, std::string_view path, FindMode mode);
// The folder that holds the path's last component (start for an empty path); reports 100230.
ObjectNode* FindParentFolder(std::string_view path, ObjectNode* start);
// A child folder by name, or null; reports nothing.
ObjectNode* FindChildFolder(ObjectNode* node, std::string_view name);

void InsertChildOrdered(ObjectNode* parent, ObjectNode* node, int64_t order_key);
// Removes the node from its parent's children and returns the parent; the node keeps its links.
ObjectNode* TreeNodeUnlink(ObjectNode* node);
// The i-th child, 1-based; i below 2 gives the first child, past the end null.
ObjectNode* GetChildNode(ObjectNode* node, int64_t index);

// Creates a node for the normalised path below root. Null after a report (missing folder 100230,
// no memory 100010).
ObjectNode* CreateObjectNode(ObjectNode* root, std::string_view path, bool folder,
                             int64_t order_key);
// Frees a node and its name (not its payload, nor its children); the node must be unlinked.
void FreeObjectNode(ObjectNode* node);
// Deletes a folder's children depth first: each folder child loses its own children before it
// goes; the next sibling is read before delete_node runs.
void DeleteChildNodes(ObjectNode* folder, void (*delete_node)(ObjectNode*));

}  // namespace qv
