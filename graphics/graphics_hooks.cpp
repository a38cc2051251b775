#include "graphics/graphics_hooks.h"

#include "graphics/frame_sequence.h"
#include "graphics/gif_frames.h"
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
