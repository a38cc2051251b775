// The image payload: the record behind every node of the layer tree: a picture, a layer, a folder
// that groups layers (a folder is an image too: its children are composed into its own pixels),
// or an E-mote character.
//
// Pixels are 32-bit BGRA, rows top to bottom, stride width x 4, no padding. A picture of w x h owns
// a buffer of w x 4 x (h + 1) + 4 bytes: one spare row and four spare bytes beyond the picture let
// the row kernels read one step past the end. Width is limited to kMaxImageWidth. A payload can be
// shared by several nodes; its reference count says by how many.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/object_tree.h"
#include "foundation/picture_size.h"

namespace qv {

inline constexpr size_t kImageTextBytes = 261;  // mask path, second layer, file name
inline constexpr size_t kMaxTextureSlots = 256;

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
  void* gif_frames;
  void* frame_sequence;
  uint8_t kind;  // 0 bitmap, 1 texture layer, 2 E-mote layer
  uint8_t tile_columns;
  uint8_t tile_rows;
  int32_t tile_width_limit;
  int32_t tile_height_limit;
  int32_t tile_widths[32];
  int32_t tile_heights[32];
  int64_t subpixel_x;
  int64_t subpixel_y;
  int64_t zoom_x;
  int64_t zoom_y;
  int64_t centre_x;
  int64_t centre_y;
  int64_t emote_origin_x;
  int64_t emote_origin_y;
  int64_t spare_value;
  float rotation_y;
  float rotation_x;
  float rotation_z;
  uint32_t emote_saturation;
  uint32_t emote_colour;
  char* second_layer;  // kImageTextBytes
  int16_t second_layer_fade;
  char* file_name;  // kImageTextBytes
  void* texture_slots[kMaxTextureSlots];
  uint32_t emote_player;
  float emote_param1;
  float emote_param2;
  float emote_param3;
  uint8_t emote_option;
  char* saved_variables;
  char* main_timeline;
  char* blend_timeline;
  float blend_ratio;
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
// Frees a payload's own memory, its GIF frames and frame sequence too (not its textures or E-mote
// player, which their owners release).
void FreeImagePayload(ImagePayload* payload);

// The properties every copy of a picture takes with it: placement, visibility, opacity, mask and
// blend settings, has-alpha, the mask path and second-layer texts, the transform and the E-mote
// look. Pixels, size, kind, file name, textures and E-mote state stay the destination's own.
void CopyImageProperties(ImagePayload* to, const ImagePayload& from);

// Reallocates (or allocates) a pixel buffer for width x height. Null after reporting: width above
// the limit (message box, 100010), or no memory (100010 with a file name, else 104030).
uint8_t* AllocCgBuffer(uint8_t* old_buffer, int32_t width, int32_t height, const char* file_name);
// The refusal of a picture too large to hold: the message box with its size, then 100010.
void RefuseCgSize(int32_t width, int32_t height);

}  // namespace qv
