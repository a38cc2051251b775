/*
 * Checks the tree of named nodes that scripts address by path: name hashing, path resolution,
 * ordered insertion, lookup and failure handling. The fixture holds an empty root by value; tests
 * hang nodes under it with CreateObjectNode and read them back through links, positions or paths.
 * Failures show in shared engine state, StopFlag and gErrorReport, so a test that provokes several
 * clears the flag in between. TearDown frees the nodes before it resets that state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/engine_reset.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/error_texts.h"
#include "foundation/hashes.h"
#include "foundation/memory.h"
#include "foundation/object_tree.h"

namespace qv {
namespace {

class ObjectTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    // The game's texts for the two path errors, so that reports show their argument.
    const char file[] =
        "QVE\0\0\0\0\0\x02\0\0\0\0\0\0\0"
        "\x92\x87\x01\0blank[%s]\0"
        "\x86\x87\x01\0nofolder[%s]";
    ParseErrorTexts(std::vector<uint8_t>(file, file + sizeof file), &gErrorTexts);
  }
  void TearDown() override {
    FreeChildren(&root_);
    ResetEngineState();
  }
  static void FreeChildren(ObjectNode* node) {
    // The first child is read afresh on every pass because unlinking changes it. Grandchildren go
    // first, while their parent is still valid, and a node leaves the list before its memory is
    // released. The node passed in is kept, which lets the root be a plain member.
    while (ObjectNode* child = node->first_child) {
      FreeChildren(child);
      TreeNodeUnlink(child);
      FreeObjectNode(child);
    }
  }
  std::vector<std::string> ChildNames(ObjectNode* parent) {
    std::vector<std::string> names;
    for (ObjectNode* c = parent->first_child; c; c = c->next_sibling) names.emplace_back(c->name);
    return names;
  }
  ObjectNode root_{};
};

// The top bit of a node hash carries the folder flag, which leaves 31 bits for the name. For "a",
// 0x92685f5e becomes 0x12685f5e as an object and stays unchanged as a folder.
TEST(NameHash, MurmurHash2WithTheFolderBit) {
  struct Case {
    const char* name;
    uint32_t murmur;
  } cases[] = {{"", 0x0},
               {"a", 0x92685f5e},
               {"W0", 0xae73b7b7},
               {"SYSTEM", 0x33a82d2a},
               {"bg.png", 0x413258c5},
               {"表ソ", 0x57fe3d98}};
  for (const Case& c : cases) {
    std::string_view name(c.name);
    EXPECT_EQ(MurmurHash2(name.data(), name.size()), c.murmur) << c.name;
    EXPECT_EQ(NodeNameHash(name, false), c.murmur & 0x7FFFFFFF) << c.name;
    EXPECT_EQ(NodeNameHash(name, true), c.murmur | 0x80000000) << c.name;
  }
}

// A leading ':' starts from the root, while a leading '/' is dropped and the path stays relative.
// Result 1 marks a path that ended in '/', which is removed: "a/" gives "W0/a". That is no error,
// so the stop flag must still be clear after the whole table.
TEST_F(ObjectTreeTest, ResolvesScriptPathsAgainstTheCurrentFolder) {
  struct Case {
    const char* relative;
    const char* current;
    const char* expected;
    int result;
  } cases[] = {
      {"bg", "W0", "W0/bg", 0},
      {":bg", "W0", "bg", 0},
      {":/bg", "W0", "bg", 0},
      {"/bg", "W0", "W0/bg", 0},
      {"a/./b", "W0", "W0/a/b", 0},
      {"a/../b", "W0", "W0/b", 0},
      {"../x", "W0", "x", 0},
      {"../../../x", "W0", "x", 0},  // never above the root
      {"a/", "W0", "W0/a", 1},
      {"", "W0", "W0/", 0},
      {"", "", "", 0},
      {"bg", "", "bg", 0},
      {"a/..", "W0", "W0/a/..", 0},  // full stops at the very end are a name
      {".hidden/x", "W0", "W0/.hidden/x", 0},
      {"a//b", "W0", "W0/a//b", 0},  // runs of '/' stay as they are
      {"表/ソ.png", "W0", "W0/表/ソ.png", 0},
      {"ソ/../b", "", "b", 0},  // 0x83 0x5C is one character, not a separator
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(ResolveObjectPath(&out, c.relative, c.current, false), c.result) << c.relative;
    EXPECT_EQ(out, c.expected) << c.relative;
  }
  EXPECT_EQ(StopFlag.load(), 0);
}

TEST_F(ObjectTreeTest, BlanksAreRefusedUnlessAllowed) {
  std::string out;
  for (const char* path : {"a b", "x/a b", ":a b/c"}) {
    StopFlag = 0;
    EXPECT_EQ(ResolveObjectPath(&out, path, "W0", false), -1) << path;
    EXPECT_EQ(StopFlag.load(), 1) << path;
  }
  // The text comes from the last path of the loop and shows it without its ':' and without the
  // current folder.
  EXPECT_EQ(gErrorReport.last_text, "blank[a b/c]");
  EXPECT_EQ(ResolveObjectPath(&out, "x/a b", "W0", true), 0);
  EXPECT_EQ(out, "W0/x/a b");
}

TEST_F(ObjectTreeTest, ChildrenKeepOrderKeysAndInsertionOrder) {
  ASSERT_TRUE(CreateObjectNode(&root_, "first5", false, 5));
  ASSERT_TRUE(CreateObjectNode(&root_, "second5", false, 5));
  ASSERT_TRUE(CreateObjectNode(&root_, "three", false, 3));
  EXPECT_EQ(ChildNames(&root_), (std::vector<std::string>{"three", "first5", "second5"}));
  EXPECT_EQ(root_.child_count, 3);
  EXPECT_STREQ(GetChildNode(&root_, 0)->name, "three");
  // Positions count from one, and 0 also gives the first child; past the end the result is null.
  EXPECT_STREQ(GetChildNode(&root_, 1)->name, "three");
  EXPECT_STREQ(GetChildNode(&root_, 3)->name, "second5");
  EXPECT_EQ(GetChildNode(&root_, 4), nullptr);

  // Moving a node is unlink and insert with the new key.
  ObjectNode* three = root_.first_child;
  // Unlinking returns the old parent and leaves the node allocated, so the same pointer can go
  // back in. Key 9 puts it behind both nodes of key 5.
  EXPECT_EQ(TreeNodeUnlink(three), &root_);
  InsertChildOrdered(&root_, three, 9);
  EXPECT_EQ(ChildNames(&root_), (std::vector<std::string>{"first5", "second5", "three"}));
  ObjectNode* middle = root_.first_child->next_sibling;
  TreeNodeUnlink(middle);
  FreeObjectNode(middle);
  EXPECT_EQ(ChildNames(&root_), (std::vector<std::string>{"first5", "three"}));
  EXPECT_EQ(root_.last_child->prev_sibling, root_.first_child);
  EXPECT_EQ(root_.child_count, 2);
}

TEST_F(ObjectTreeTest, FoldersAndObjectsOfOneNameAreDistinct) {
  ObjectNode* object = CreateObjectNode(&root_, "x", false, 0);
  ObjectNode* folder = CreateObjectNode(&root_, "x", true, 0);
  // The object "x" stands first in the list, yet the new node lands in the folder: the search for
  // a parent passes over objects.
  ObjectNode* inner = CreateObjectNode(&root_, "x/y", false, 0);
  ASSERT_TRUE(object && folder && inner);
  EXPECT_EQ(inner->parent, folder);
  EXPECT_EQ(FindObjectByPath(&root_, "x", FindMode::kObject), object);
  EXPECT_EQ(FindObjectByPath(&root_, "x", FindMode::kFolder), folder);
  EXPECT_EQ(FindObjectByPath(&root_, "x", FindMode::kEither), object);  // first in list order
  EXPECT_EQ(FindObjectByPath(&root_, "x/y", FindMode::kObject), inner);
  EXPECT_EQ(FindObjectByPath(&root_, "x/z", FindMode::kObject), nullptr);
  EXPECT_EQ(StopFlag.load(), 0);  // an absent object is not an error
  EXPECT_EQ(FindParentFolder("x/y", &root_), folder);
  EXPECT_EQ(FindParentFolder("", &root_), &root_);
}

TEST_F(ObjectTreeTest, MissingFolderIsReported) {
  // A missing folder on the way is an error, unlike a missing last part, and the report names the
  // folder rather than the full path.
  EXPECT_EQ(FindObjectByPath(&root_, "nofolder/y", FindMode::kObject), nullptr);
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(gErrorReport.last_text, "nofolder[nofolder]");
  StopFlag = 0;
  EXPECT_EQ(CreateObjectNode(&root_, "a/b/c", false, 0), nullptr);
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(root_.child_count, 0);
}

TEST_F(ObjectTreeTest, EmptyNamedFolderIsARealFolder) {
  ObjectNode* empty = CreateObjectNode(&root_, "", true, 100);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name_hash, 0x80000000u);
  EXPECT_EQ(FindChildFolder(&root_, ""), empty);
  ObjectNode* inside = CreateObjectNode(&root_, "/task", false, 0);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->parent, empty);
}

TEST_F(ObjectTreeTest, OutOfMemoryLeavesTheTreeUnchanged) {
  for (uint32_t failing : {1u, 2u}) {  // the node, then its name
    StopFlag = 0;
    // Arming the failure anew lets the second pass get through the node's allocation and fail at
    // its name, when a half-made node exists that must not end up in the tree.
    FailAllocationAfter(failing);
    EXPECT_EQ(CreateObjectNode(&root_, "x", false, 0), nullptr);
    EXPECT_EQ(StopFlag.load(), 1);
    EXPECT_EQ(root_.child_count, 0);
  }
  FailAllocationAfter(0);
  EXPECT_EQ(gErrorReport.last_text, "メモリ不足です。");
}

}  // namespace
}  // namespace qv
