// Two image nodes under one root that show one picture (its reference count 2), for the tests of
// what releasing a node lets go of.
#pragma once

#include "foundation/object_tree.h"
#include "graphics/image_payload.h"

namespace qv::test {

struct SharedPicture {
  ObjectNode root{};
  ObjectNode* first = CreateObjectNode(&root, "a", false, 1);
  ObjectNode* second = CreateObjectNode(&root, "b", false, 2);
  ImagePayload* picture = ShareImagePayload(second, NewImagePayload(first));

  SharedPicture() = default;
  SharedPicture(const SharedPicture&) = delete;
  SharedPicture& operator=(const SharedPicture&) = delete;
};

}  // namespace qv::test
