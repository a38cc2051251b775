/*
 * Creates, shares, sizes, copies and frees the record behind a picture. A payload starts with a
 * count of 1 and AttachPayload adds one for a further node; nothing here lowers the count, so
 * callers decide when to run ReleasePictureAttachments and then FreeImagePayload. Attachments are
 * handled through one hook table, walked in enum order, where a null hook is skipped.
 */
#include "graphics/image_payload.h"

#include <cstdlib>
#include <cstring>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "graphics/codecs/frame_sequence.h"
#include "graphics/codecs/gif_frames.h"

namespace qv {

namespace {

AttachmentHooks gAttachmentHooks[static_cast<size_t>(PictureAttachment::kCount)];

}  // namespace

// Replaces the whole record, so a hook left null in the new one also clears the hook set earlier.
// kCount is the table's size, not a valid index.
void SetAttachmentHooks(PictureAttachment attachment, const AttachmentHooks& hooks) {
  gAttachmentHooks[static_cast<size_t>(attachment)] = hooks;
}

void ReleasePictureAttachments(ImagePayload* picture) {
  for (const AttachmentHooks& hooks : gAttachmentHooks)
    if (hooks.release) hooks.release(picture);
}

uint32_t CreateImagePayload(ObjectNode* node) {
  ImagePayload* payload = AllocRecord<ImagePayload>();
  // The texts are allocated only once the record exists, so the single test below covers both
  // failures.
  char* texts = payload ? static_cast<char*>(AllocZeroed(3 * kImageTextBytes)) : nullptr;
  if (!texts) {
    FreeMemory(payload);
    ReportError(kErrOutOfMemory, true);
    return 1;
  }
  // The three text buffers share one block; the mask path owns it.
  payload->mask_path = texts;
  payload->second_layer = texts + kImageTextBytes;
  payload->file_name = texts + 2 * kImageTextBytes;
  payload->reference_count = 1;
  payload->width = 1;
  payload->height = 1;
  payload->opacity = 256;
  payload->mask_opacity = 256;
  payload->visible = 1;
  payload->zoom_x = 10000;
  payload->zoom_y = 10000;
  // Set last, so a failed allocation leaves the node's pointer as it was.
  node->payload = payload;
  return 0;
}

ImagePayload* NewImagePayload(ObjectNode* node) {
  if (!node || CreateImagePayload(node) != 0) return nullptr;
  return static_cast<ImagePayload*>(node->payload);
}

int AttachPayload(ObjectNode* node, ImagePayload* payload) {
  if (node && payload) {
    node->payload = payload;
    ++payload->reference_count;
  }
  return 0;
}

// With a null payload the node keeps what it had and the result is null.
ImagePayload* ShareImagePayload(ObjectNode* node, ImagePayload* payload) {
  if (!node) return nullptr;
  AttachPayload(node, payload);
  return payload;
}

void FreeImagePayload(ImagePayload* payload) {
  if (!payload) return;
  FreeMemory(payload->pixels);
  // The free hooks receive the payload itself, so they run before its memory goes; its pixels are
  // already freed by then.
  for (const AttachmentHooks& hooks : gAttachmentHooks)
    if (hooks.free) hooks.free(payload);
  // Frees second_layer and file_name too, since both point into this block.
  FreeMemory(payload->mask_path);
  FreeMemory(payload);
}

void RefuseCgSize(int32_t width, int32_t height) {
  ErrorBox("", "ＣＧサイズが大きすぎます。X=%d, Y=%d", {width, height});
  ReportError(kErrOutOfMemory, true);
}

// After a null result the old buffer is still allocated and still the caller's: a refused width or
// a zero byte count never reaches realloc, and a failed realloc leaves its input alone.
uint8_t* AllocCgBuffer(uint8_t* old_buffer, int32_t width, int32_t height, const char* file_name) {
  if (width > kMaxImageWidth) {
    RefuseCgSize(width, height);
    return nullptr;
  }
  size_t bytes = CgBufferBytes(width, height);
  // Pixel buffers stay outside the allocation-failure hook, which counts records: a test failing
  // the N-th record must not depend on how many pictures an operation sizes on the way.
  void* buffer = bytes ? std::realloc(old_buffer, bytes) : nullptr;
  if (!buffer) {
    if (file_name)
      ReportError(kErrOutOfMemory, true);
    else
      ReportErrorF(kErrFileNoMemory, true, {""});
    return nullptr;
  }
  return static_cast<uint8_t*>(buffer);
}

void CopyImageProperties(ImagePayload* to, const ImagePayload& from) {
  // A self-copy would hand memcpy overlapping buffers, which is undefined.
  if (to == &from) return;
  to->visible = from.visible;
  to->opacity = from.opacity;
  to->user_value1 = from.user_value1;
  to->user_value2 = from.user_value2;
  to->x = from.x;
  to->y = from.y;
  to->mask_opacity = from.mask_opacity;
  to->mask_softness = from.mask_softness;
  to->blend_mode = from.blend_mode;
  to->has_alpha = from.has_alpha;
  // Copies the characters, not the pointer, so each payload keeps its own text block.
  std::memcpy(to->mask_path, from.mask_path, kImageTextBytes);
  std::memcpy(to->second_layer, from.second_layer, kImageTextBytes);
  to->subpixel_x = from.subpixel_x;
  to->subpixel_y = from.subpixel_y;
  to->zoom_x = from.zoom_x;
  to->zoom_y = from.zoom_y;
  to->centre_x = from.centre_x;
  to->centre_y = from.centre_y;
  to->spare_value = from.spare_value;
  to->rotation_y = from.rotation_y;
  to->rotation_x = from.rotation_x;
  to->rotation_z = from.rotation_z;
  to->second_layer_fade = from.second_layer_fade;
  for (const AttachmentHooks& hooks : gAttachmentHooks)
    if (hooks.copy_properties) hooks.copy_properties(to, from);
}

}  // namespace qv
