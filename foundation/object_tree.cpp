/*
 * Keeps named nodes in a tree of folders and objects and finds them by path. ResolveObjectPath
 * turns a script path and the current folder into a normalised path; FindObjectByPath,
 * FindParentFolder and CreateObjectNode take such a path and share WalkFolders, which goes down
 * one folder per component. A lookup compares hashes first and name bytes second.
 * InsertChildOrdered and TreeNodeUnlink maintain the links and child counts, and a node has to be
 * unlinked before it is freed.
 */
#include "foundation/object_tree.h"

#include <cstring>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/hashes.h"
#include "foundation/memory.h"
#include "foundation/sjis_text.h"

namespace qv {

uint32_t NodeNameHash(std::string_view name, bool folder) {
  // Bit 31 is cleared before the folder flag is added, so it tells the kind and nothing else: a
  // raw hash of 0x92345678 gives 0x12345678 for an object and 0x92345678 for a folder.
  uint32_t hash = MurmurHash2(name.data(), name.size()) & 0x7FFFFFFFu;
  return folder ? hash | kFolderHashBit : hash;
}

namespace {

bool IsPathSpecial(uint8_t c) { return c == '.' || c == '/' || c == ':'; }

bool HasBlank(std::string_view text) {
  for (size_t i = 0; i < text.size(); i += SjisCharLength(text, i))
    if (text[i] == ' ') return true;
  return false;
}

bool IsPlainName(std::string_view text) {
  for (size_t i = 0; i < text.size(); i += SjisCharLength(text, i))
    if (IsPathSpecial(static_cast<uint8_t>(text[i]))) return false;
  return true;
}

// Position of the next single-byte '/' at or after pos, or npos.
size_t FindSeparator(std::string_view text, size_t pos) {
  for (size_t i = pos; i < text.size(); i += SjisCharLength(text, i))
    if (text[i] == '/') return i;
  return std::string_view::npos;
}

// Removes the last whole component and its separator from a built path.
void DropLastComponent(std::string* built) {
  size_t end = built->size();
  while (end > 0 && (*built)[end - 1] == '/') --end;
  // Find the start of the last component, stepping over double-byte characters from the front.
  size_t start = 0;
  // For "a/b/" end is 3 and start becomes 2, leaving "a/"; for "a/" start stays 0 and nothing is
  // left. An empty path stays empty, which is what stops "../" at the root.
  for (size_t i = 0; i < end; i += SjisCharLength(*built, i))
    if ((*built)[i] == '/') start = i + 1;
  built->resize(start);
}

bool NameEquals(const ObjectNode* node, std::string_view name) {
  return node->name_length == name.size() && std::memcmp(node->name, name.data(), name.size()) == 0;
}

}  // namespace

int ResolveObjectPath(std::string* out, std::string_view relative, std::string_view current_folder,
                      bool allow_blanks) {
  out->clear();
  if (IsPlainName(relative)) {
    // A blank is refused in a plain name too: "a b" must not become an object nobody can name.
    if (!allow_blanks && HasBlank(relative)) {
      std::string working(current_folder);
      if (!working.empty()) working += '/';
      working += relative;
      ReportScriptErrorF(kErrBlankInPath, true, {working.c_str()});
      return -1;
    }
    if (!current_folder.empty()) {
      out->assign(current_folder);
      *out += '/';
    }
    out->append(relative);
    return 0;
  }

  std::string working;
  // relative is not empty here: an empty string counts as plain and has already returned.
  if (relative.front() == ':') {
    relative.remove_prefix(1);
    if (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    working.assign(relative);
  } else {
    working.assign(current_folder);
    if (!current_folder.empty()) working += '/';
    // A leading '/' does not mean the root: "/c" in folder "a" becomes "a/c". Only ':' drops the
    // current folder.
    if (relative.front() == '/') relative.remove_prefix(1);
    working.append(relative);
  }

  size_t pos = 0;
  while (pos < working.size()) {
    if (working[pos] == '/') {
      *out += '/';
      ++pos;
      continue;
    }
    size_t slash = FindSeparator(working, pos);
    // The component takes its '/' along, which is why the tests below compare with "./" and "../".
    // For "../c" in folder "a/b", out grows to "a/" and "a/b/", drops back to "a/" and ends as
    // "a/c".
    size_t end = slash == std::string_view::npos ? working.size() : slash + 1;
    std::string_view component(working.data() + pos, end - pos);
    if (!allow_blanks && HasBlank(component)) {
      ReportScriptErrorF(kErrBlankInPath, true, {working.c_str()});
      // out may already hold earlier components, so it is emptied before failing.
      out->clear();
      return -1;
    }
    if (component == "./") {
      // dropped
    } else if (component == "../") {
      DropLastComponent(out);
    } else {
      out->append(component);
    }
    pos = end;
  }
  if (!out->empty() && out->back() == '/') {
    out->pop_back();
    return 1;
  }
  return 0;
}

ObjectNode* FindChildFolder(ObjectNode* node, std::string_view name) {
  uint32_t hash = NodeNameHash(name, true);
  for (ObjectNode* child = node->first_child; child; child = child->next_sibling)
    if (child->name_hash == hash && NameEquals(child, name)) return child;
  return nullptr;
}

namespace {

// Follows every component before the last '/'; sets *last to the final component.
ObjectNode* WalkFolders(ObjectNode* start, std::string_view path, std::string_view* last) {
  // For "a/b/c" this goes down through a and b and leaves "c" in last; without a '/' it stays at
  // start and last is the whole path. last is a view into path and is not set on failure.
  ObjectNode* folder = start;
  size_t pos = 0;
  for (size_t slash; (slash = FindSeparator(path, pos)) != std::string_view::npos;
       pos = slash + 1) {
    std::string_view component = path.substr(pos, slash - pos);
    folder = FindChildFolder(folder, component);
    if (!folder) {
      std::string name(component);
      ReportScriptErrorF(kErrFolderMissing, true, {name.c_str()});
      return nullptr;
    }
  }
  *last = path.substr(pos);
  return folder;
}

}  // namespace

ObjectNode* FindObjectByPath(ObjectNode* start, std::string_view path, FindMode mode) {
  std::string_view name;
  ObjectNode* folder = WalkFolders(start, path, &name);
  if (!folder) return nullptr;
  uint32_t hash = NodeNameHash(name, false);
  for (ObjectNode* child = folder->first_child; child; child = child->next_sibling) {
    bool match = false;
    switch (mode) {
      case FindMode::kObject:
        match = child->name_hash == hash;
        break;
      case FindMode::kFolder:
        match = child->name_hash == (hash | kFolderHashBit);
        break;
      case FindMode::kEither:
        match = (child->name_hash & 0x7FFFFFFFu) == hash;
        break;
    }
    if (match && NameEquals(child, name)) return child;
  }
  // Null has two meanings: a missing folder on the way was reported by WalkFolders, while a
  // missing final component is silent.
  return nullptr;
}

ObjectNode* FindParentFolder(std::string_view path, ObjectNode* start) {
  if (path.empty()) return start;
  std::string_view last;
  return WalkFolders(start, path, &last);
}

void InsertChildOrdered(ObjectNode* parent, ObjectNode* node, int64_t order_key) {
  node->parent = parent;
  node->order_key = order_key;
  node->prev_sibling = nullptr;
  node->next_sibling = nullptr;
  // Passing over equal keys puts the new node behind them: 2 inserted into 1, 2, 5 lands just
  // before the 5. If no key is larger, after ends as null and the node becomes the last child.
  ObjectNode* after = parent->first_child;
  while (after && after->order_key <= order_key) after = after->next_sibling;
  if (!after) {
    node->prev_sibling = parent->last_child;
    if (parent->last_child)
      parent->last_child->next_sibling = node;
    else
      parent->first_child = node;
    parent->last_child = node;
  } else {
    node->next_sibling = after;
    node->prev_sibling = after->prev_sibling;
    if (after->prev_sibling)
      after->prev_sibling->next_sibling = node;
    else
      parent->first_child = node;
    after->prev_sibling = node;
  }
  ++parent->child_count;
}

ObjectNode* TreeNodeUnlink(ObjectNode* node) {
  ObjectNode* parent = node->parent;
  if (!parent) return nullptr;
  if (parent->first_child == node) parent->first_child = node->next_sibling;
  if (parent->last_child == node) parent->last_child = node->prev_sibling;
  if (node->prev_sibling) node->prev_sibling->next_sibling = node->next_sibling;
  if (node->next_sibling) node->next_sibling->prev_sibling = node->prev_sibling;
  // The node still points at its parent, so a second call would lower the count again: unlink once
  // per insertion.
  --parent->child_count;
  return parent;
}

ObjectNode* GetChildNode(ObjectNode* node, int64_t index) {
  ObjectNode* child = node->first_child;
  for (int64_t i = 1; child && i < index; ++i) child = child->next_sibling;
  return child;
}

ObjectNode* CreateObjectNode(ObjectNode* root, std::string_view path, bool folder,
                             int64_t order_key) {
  ObjectNode* parent = FindParentFolder(path, root);
  if (!parent) return nullptr;
  std::string_view name = path;
  size_t pos = 0;
  // FindParentFolder does not hand back the last component, so the path is split again. A path
  // ending in '/' would give an empty name, so the '/' that marks a folder must already be gone.
  for (size_t slash; (slash = FindSeparator(path, pos)) != std::string_view::npos;) pos = slash + 1;
  name = path.substr(pos);

  ObjectNode* node = AllocRecord<ObjectNode>();
  // A failed record leaves copy null as well, so one branch handles both failures. The extra byte
  // is for the terminating NUL.
  char* copy = node ? static_cast<char*>(AllocZeroed(name.size() + 1)) : nullptr;
  if (!copy) {
    FreeMemory(node);
    ReportError(kErrOutOfMemory, true);
    return nullptr;
  }
  std::memcpy(copy, name.data(), name.size());
  node->name = copy;
  node->name_length = static_cast<uint32_t>(name.size());
  node->name_hash = NodeNameHash(name, folder);
  node->kind = folder ? kNodeFolder : kNodeObject;
  // Linking comes after everything that can fail, so the tree never holds a half-built node. A
  // sibling of the same name and kind is not looked for; lookups return the first one in child
  // order.
  InsertChildOrdered(parent, node, order_key);
  return node;
}

void FreeObjectNode(ObjectNode* node) {
  if (!node) return;
  FreeMemory(node->name);
  FreeMemory(node);
}

void DeleteChildNodes(ObjectNode* folder, void (*delete_node)(ObjectNode*)) {
  // For children a, s (a folder holding x) and b, the calls are a, x, s, b. Taking nodes out of
  // the tree is left to delete_node, which must not free the next sibling, as its pointer is
  // already held.
  for (ObjectNode* child = folder->first_child; child;) {
    ObjectNode* next = child->next_sibling;
    if (child->kind == kNodeFolder) DeleteChildNodes(child, delete_node);
    delete_node(child);
    child = next;
  }
}

}  // namespace qv
