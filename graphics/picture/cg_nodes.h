// The life of image nodes in the layer tree outside the picture command: a node taken out of the
// tree lets go of everything that still points at it (the windows' layer roots, the read-back
// target, and through a hook the message text's layer), so nothing draws into or reads a picture
// that is gone.
#pragma once

#include <cstdint>

#include "foundation/object_tree.h"

namespace qv {

// Unlinks the node, drops its reference to its payload (freeing the payload with the last one) and
// frees the node. With the last reference, what the payload's attachments hold outside the
// engine goes first, through their owners' release hooks (ReleasePictureAttachments).
void ReleaseCgNode(ObjectNode* node);
// Releases every node below a folder, depth first, then the folder itself.
void DeleteCgTree(ObjectNode* folder);
void DeleteCgChildren(ObjectNode* folder);

// The message text draws into a picture it marks (the payload's message_text flag) through a node
// it keeps. Whenever a node of the marked picture is released, the text floor, which stands above
// graphics, forgets its node through this hook; start-up installs it.
using TextLayerRelease = void (*)();
void SetTextLayerRelease(TextLayerRelease release);

// Moves a node among its siblings to a new order key. 0 for a missing node or one without parent,
// else 1.
int RelinkLayerNode(ObjectNode* node, int64_t key);

}  // namespace qv
