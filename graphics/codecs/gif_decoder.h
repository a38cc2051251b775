// GIF pictures: the engine's own reader of the GIF89a block structure (GIF87a files are the same
// without extensions). Every image of the file is decoded into a frame record kept with the
// payload (graphics/codecs/gif_frames.h); the first one is the picture shown.
//
// The file's colour tables share one 256-entry table: the global table fills it, and a local
// table overwrites its first entries for its image and every later one. The graphic control
// state (disposal, transparency, delay, transparent index) and the loop count carry over from one
// image to the next until another extension changes them. The picture is the logical screen with
// the first image drawn at its place; what it does not cover is transparent.
//
// Damaged image data never fails the load: a row stops where its codes went wrong and the next
// row goes on. Once the data has ended no code is read: the rows left keep index 0, which is
// what the codes of an ended stream (all zero bits) would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/file_locator.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/image_payload.h"

namespace qv {

// Frame records beyond this many bytes in one file are not kept (the first frame always is):
// room for four pictures of the largest size.
inline constexpr size_t kGifFrameBytesBudget = 4 * kMaxDecodedPixels;

struct GifDecoderState {
  size_t frame_bytes_budget = kGifFrameBytesBudget;  // tests lower it
  // Rows of the last decode that stopped on damaged data (an undefined code, a broken string,
  // an early end code): the reference decoders fill such rows differently or refuse the file.
  uint32_t damaged_rows = 0;
};
extern GifDecoderState gGifDecoder;
void ResetGifDecoder();

// The located file read whole and decoded. Non-zero on failure: LoadCg reports 100215.
int LoadGif(FileLocator* locator, ImagePayload* payload, const std::string& file_name);
// The same over a file image in memory. Reports 100091 itself (a logical screen or an image
// wider or taller than 8192, or without pixels); an unknown block or extension, a minimum code
// size above 11, a file without image and a failed allocation fail without a report of their own.
int DecodeGif(const uint8_t* data, size_t size, ImagePayload* payload, const char* file_name);

}  // namespace qv
