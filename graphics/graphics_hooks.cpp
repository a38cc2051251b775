/*
 * Registers only a free hook for the GIF frames and the frame sequence; their release and copy
 * hooks stay null and are skipped.
 */
#include "graphics/graphics_hooks.h"

#include "graphics/codecs/frame_sequence.h"
#include "graphics/codecs/gif_frames.h"
#include "graphics/image_payload.h"

namespace qv {

void InstallGraphicsHooks() {
  AttachmentHooks gif;
  gif.free = FreeGifFrames;
  SetAttachmentHooks(PictureAttachment::kGifFrames, gif);
  AttachmentHooks sequence;
  sequence.free = FreeFrameSequence;
  SetAttachmentHooks(PictureAttachment::kFrameSequence, sequence);
}

}  // namespace qv
