// Picture loading: every picture a script names by file comes in through LoadCg. The file locator
// finds the file (file cache, compiler files, loose file or pack entry); the decoder chosen by the
// file's type code reads the whole file into memory and writes 32-bit BGRA rows straight into the
// payload's buffer; has-alpha says whether the picture's alpha bytes count; last, every fully
// transparent pixel gets one neutral colour, so that filtering and scaling never pull stray
// colours out of invisible pixels. A name with no file behind it is no error: the picture becomes
// a 1 x 1 blank.
//
// Every header field and size comes from a file and is checked before it is used: dimensions
// against the limits before a buffer is sized, every byte range against the file image before it
// is read, all size arithmetic in size_t from values already bounded by the limits. libpng and
// libjpeg leave their fatal errors through longjmp; the functions holding those recovery points
// own nothing with a destructor, so the jump skips no clean-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/file_locator.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/saturation.h"

namespace qv {

// Every decoder refuses a picture taller than this (error 100091), as AllocCgBuffer refuses one
// wider than kMaxImageWidth; together they keep a buffer below 2^28 bytes.
inline constexpr int32_t kMaxImageHeight = 8192;

// The most pixels a decoder sizes a picture buffer for (error 100091 beyond). The width and height
// limits keep every picture within it; the fuzz build lowers it (QV_MAX_DECODED_PIXELS), so that
// headers asking for the largest pictures do not spend each run filling 256 MB.
#ifdef QV_MAX_DECODED_PIXELS
inline constexpr size_t kMaxDecodedPixels = QV_MAX_DECODED_PIXELS;
#else
inline constexpr size_t kMaxDecodedPixels = size_t{kMaxImageWidth} * kMaxImageHeight;
#endif

// The colour a fully transparent pixel gets (B = G = R = 128, A = 0).
inline constexpr uint32_t kTransparentPixel = 0x00808080u;

// Finds the picture and decodes it into the payload. 0, or -1 after reporting. A name that no
// source has gives the 1 x 1 blank.
int LoadCg(ImagePayload* payload, const std::string& name);
// Empties the payload's file name, then LoadCg, or MakeBlankCg for an empty name.
int LoadCgOrBlank(ImagePayload* payload, const std::string& name);
// The 1 x 1 blank picture without alpha. 0, or -1 when no buffer could be had (reported).
int MakeBlankCg(ImagePayload* payload, const std::string& name);
// Every pixel whose alpha byte is 0 becomes kTransparentPixel.
void FixTransparentPixels(ImagePayload* payload);
// The end of a load is the time the next frame is paced against, so that the time spent loading
// is not caught up by skipping frames.
void StampLoadTime();

// Gives the payload a picture buffer of width x height and only then stores the size, so that a
// failed allocation never leaves a size larger than the buffer. 0, or -1 after reporting.
int SizeCgPicture(ImagePayload* payload, int32_t width, int32_t height, const char* file_name);

// A decoder of a file image in memory: 0 success, non-zero failure.
using MemoryDecoder = int (*)(const uint8_t* data, size_t size, ImagePayload* payload,
                              const char* file_name);
// Reads the located file whole with the reader of its data source, decodes it, frees the copy.
int DecodeLocatedFile(FileLocator* locator, ImagePayload* payload, const std::string& file_name,
                      MemoryDecoder decode);

// Decoders: each reads the located file whole (the reader of its data source) and decodes it.
// 0 success, non-zero failure. The failures each decoder reports itself are listed with its
// in-memory twin below; LoadCg adds 100210 for any JPEG failure and 100215 for any GIF failure
// (LoadGif and DecodeGif are in graphics/codecs/gif_decoder.h).
int LoadBmp(FileLocator* locator, ImagePayload* payload, const std::string& file_name);
int LoadPng(FileLocator* locator, ImagePayload* payload, const std::string& file_name);
int LoadJpeg(FileLocator* locator, ImagePayload* payload, const std::string& file_name);
int LoadQcg(FileLocator* locator, ImagePayload* payload, const std::string& file_name);

// A decoder of a located file by its FileTypeCode. Formats whose decoding belongs to another
// subsystem (PSD and PSB motion data go to the E-mote player) are registered by it; a type with
// neither decoder nor failure error is reported as a file that no command reads (100030).
using CgDecoder = int (*)(FileLocator* locator, ImagePayload* payload, const std::string& name);
// failure_error: reported by LoadCg when the decoder fails; 0 when the decoder reports itself.
void RegisterCgDecoder(uint8_t type, CgDecoder decode, uint32_t failure_error);
// The name of the picture command, shown in the text of 100030; set by the command layer once
// the command names are known.
void SetPictureCommandName(const char* (*name)());

// The same decoders over a file image already in memory (the fuzzers and tests use them).
// BMP: 100070 not a BMP (or shorter than its headers), 100080 pixel data outside the file,
// 100090 run-length compression, 100091 width or height out of range, 100092 top-down rows.
int DecodeBmp(const uint8_t* data, size_t size, ImagePayload* payload, const char* file_name);
// PNG: 100200 libpng could not start or the file is damaged, 100091 size out of range.
int DecodePng(const uint8_t* data, size_t size, ImagePayload* payload, const char* file_name);
// JPEG: 100091 size out of range; a damaged file fails without a report of its own.
int DecodeJpeg(const uint8_t* data, size_t size, ImagePayload* payload, const char* file_name);
// QCG: "File Check Error." for a wrong magic (decoding goes on), 100091 size out of range, 104010
// sizes that do not fit the file or the picture, "Uncompress Status Error N." for a bad stream.
int DecodeQcg(const uint8_t* data, size_t size, ImagePayload* payload, const char* file_name);

// The saturation routine handed to the E-mote library when a PSB model loads: the payload's
// saturation becomes the routine's level, and the library runs the routine over the model's
// pixels. Tests put their own in its place.
struct SaturationRoutine {
  void (*set_level)(int32_t level) = SetSaturationLevel;
  void (*adjust_span)(uint8_t* pixels, size_t length) = AdjustSaturationSpan;
};
extern SaturationRoutine gSaturationRoutine;
// Puts the engine's own saturation routine back (and its level to neutral).
void ResetSaturationRoutine();

}  // namespace qv
