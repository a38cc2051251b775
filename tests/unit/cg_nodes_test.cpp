// Releasing an image node: whatever still points at the node or its picture lets go of it, and a
// picture shared by two nodes lives until the second one goes (ASan sees any later use).
#include <gtest/gtest.h>

#include "foundation/object_tree.h"
#include "foundation/window.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/picture/cg_nodes.h"
#include "tests/unit/shared_picture.h"
#include "text/message_text.h"
#include "text/text_hooks.h"

namespace qv {
namespace {

TEST(CgNodes, ReleaseLetsGoOfRootsTextLayerAndReadBackTarget) {
  test::SharedPicture shared;
  ObjectNode& root = shared.root;
  ObjectNode* first = shared.first;
  ObjectNode* second = shared.second;
  ImagePayload* picture = shared.picture;
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->reference_count, 2u);

  WindowRecord window{};
  window.layer_root = first;
  WindowRecord* saved_window = gWindowRecords[1];
  gWindowRecords[1] = &window;
  ASSERT_EQ(CreateMessageTextRecord(), 0);
  gMessageText->text_layer = first;
  InstallTextHooks();  // the text floor lets go of its layer through the tree's hook
  picture->window_root = 1;
  picture->message_text = 1;
  D3DReadBackTarget = picture;

  ReleaseCgNode(first);
  EXPECT_EQ(window.layer_root, nullptr);
  EXPECT_EQ(gMessageText->text_layer, nullptr);
  EXPECT_EQ(root.child_count, 1);
  EXPECT_EQ(root.first_child, second);
  EXPECT_EQ(picture->reference_count, 1u);  // the other node still shows it
  EXPECT_EQ(D3DReadBackTarget, picture);

  ReleaseCgNode(second);
  EXPECT_EQ(root.child_count, 0);
  EXPECT_EQ(D3DReadBackTarget, nullptr);

  gWindowRecords[1] = saved_window;
  SetTextLayerRelease(nullptr);
  FreeMessageTextRecord();
}

}  // namespace
}  // namespace qv
