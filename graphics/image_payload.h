// The image payload: the record behind every node of the layer tree: a picture, a layer, a folder
// that groups layers (a folder is an image too: its children are composed into its own pixels),
// or an E-mote character.
//
// Pixels are 32-bit BGRA, rows top to bottom, stride width x 4, no padding. A picture of w x h owns
// a buffer of w x 4 x (h + 1) + 4 bytes: one spare row and four spare bytes beyond the picture let
// the row kernels read one step past the end. Width is limited to kMaxImageWidth. A payload can be
// shared by several nodes; its reference count says by how many.
//
// The record is the picture itself: pixels, size, placement, dirty area and what the compositor
// reads to compose it. What other parts of the engine keep for a picture hangs off it as typed
// attachments, declared here and defined by their owners: the Direct3D tiles it is drawn from,
// the E-mote character it shows, the animation it was loaded from (GIF frames or a frame
// sequence). Each is made on first need, so a picture that never uses one carries only a null
// pointer for it, and is let go through the hooks its owner installs (AttachmentHooks).
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/object_tree.h"
#include "foundation/picture_size.h"

namespace qv {

inline constexpr size_t kImageTextBytes = 261;  // mask path, second layer, file name

struct TextureTiles;   // the Direct3D tiles the picture is drawn from (render/texture_tiles.h)
struct EmoteState;     // the E-mote character the picture shows, and its look (media/emote_state.h)
struct GifFrameTable;  // the frames of the GIF file loaded last (graphics/codecs/gif_frames.h)
struct FrameSequence;  // the frame sequence the picture plays (graphics/codecs/frame_sequence.h)

struct ImagePayload {
  uint8_t window_root;   // a window uses this node as its layer root
  uint8_t message_text;  // message text is drawn into this picture
  uint32_t dirty_count;
  int64_t drawn_left, drawn_top, drawn_right, drawn_bottom;
  int64_t dirty_left, dirty_top, dirty_right, dirty_bottom;
  uint8_t has_dirty;
  uint8_t full_dirty;
  uint8_t needs_redraw;
  char* mask_path;  // kImageTextBytes
  uint64_t reference_count;
  int64_t user_value1;
  int64_t user_value2;
  int64_t x;
  int64_t y;
  int32_t width;
  int32_t height;
  int16_t opacity;
  int16_t mask_opacity;
  int16_t mask_softness;
  uint8_t has_alpha;
  uint8_t blend_mode;
  uint8_t visible;
  uint8_t pending_visible;
  uint8_t pending_visible_set;
  int16_t pending_opacity;
  uint8_t pending_opacity_set;
  uint8_t* pixels;
  uint8_t keep_buffer;
  GifFrameTable* gif_frames;
  FrameSequence* frame_sequence;
  uint8_t kind;  // 0 bitmap, 1 texture layer, 2 E-mote layer
  int64_t subpixel_x;
  int64_t subpixel_y;
  int64_t zoom_x;
  int64_t zoom_y;
  int64_t centre_x;
  int64_t centre_y;
  int64_t spare_value;
  float rotation_y;
  float rotation_x;
  float rotation_z;
  char* second_layer;  // kImageTextBytes
  int16_t second_layer_fade;
  char* file_name;  // kImageTextBytes
  TextureTiles* tiles;
  EmoteState* emote;
};

// The picture behind a layer-tree node, or null (no node, or a node without picture).
inline ImagePayload* PayloadOf(const ObjectNode* node) {
  return node ? static_cast<ImagePayload*>(node->payload) : nullptr;
}

// Makes the node's payload with its defaults (visible, opaque, 1 x 1 without pixels). Returns 0,
// or 1 after reporting 100010 (the node is left without payload).
uint32_t CreateImagePayload(ObjectNode* node);
// The node's new payload, or null (null node, or the allocation failed).
ImagePayload* NewImagePayload(ObjectNode* node);
// The node holds the payload (when both are given) and the payload's reference count grows.
// Returns 0.
int AttachPayload(ObjectNode* node, ImagePayload* payload);
// The node also shows the given payload; its reference count grows. Null for a null node.
ImagePayload* ShareImagePayload(ObjectNode* node, ImagePayload* payload);
// Frees a payload's own memory and its attachments' (through their free hooks), not what the
// attachments hold outside the engine (textures, an E-mote player): ReleasePictureAttachments
// gives that back first when the picture's last node lets go of it.
void FreeImagePayload(ImagePayload* payload);

// The attachments an owner installs hooks for, in the order they are released: the E-mote player
// before the tiles, since it draws into the picture's first tile.
enum class PictureAttachment { kEmoteState, kTextureTiles, kGifFrames, kFrameSequence, kCount };

// How an owner lets its attachment go; each hook is called for every picture, with or without the
// attachment.
struct AttachmentHooks {
  // Gives back what the attachment holds outside the engine's memory (video memory, a player)
  // when the picture's last node lets go of the picture.
  void (*release)(ImagePayload* picture) = nullptr;
  // Frees the attachment with the picture's own memory.
  void (*free)(ImagePayload* picture) = nullptr;
  // Takes the attachment's share of the properties every copy carries (CopyImageProperties).
  void (*copy_properties)(ImagePayload* to, const ImagePayload& from) = nullptr;
};
void SetAttachmentHooks(PictureAttachment attachment, const AttachmentHooks& hooks);

// The release hooks of every attachment, in their order.
void ReleasePictureAttachments(ImagePayload* picture);

// The properties every copy of a picture takes with it: placement, visibility, opacity, mask and
// blend settings, has-alpha, the mask path and second-layer texts, the transform, and what the
// attachments' copy hooks take (the E-mote look). Pixels, size, kind, file name, textures, the
// E-mote player and its controls stay the destination's own.
void CopyImageProperties(ImagePayload* to, const ImagePayload& from);

// Reallocates (or allocates) a pixel buffer for width x height. Null after reporting: width above
// the limit (message box, 100010), or no memory (100010 with a file name, else 104030).
uint8_t* AllocCgBuffer(uint8_t* old_buffer, int32_t width, int32_t height, const char* file_name);
// The refusal of a picture too large to hold: the message box with its size, then 100010.
void RefuseCgSize(int32_t width, int32_t height);

}  // namespace qv
