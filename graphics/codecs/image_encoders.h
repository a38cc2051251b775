// Saving an image object's picture as a JPEG, PNG or BMP file. Each writer encodes the whole
// picture into a temporary file beside the target and gives it the target's name only once every
// byte is written and the file closed, so a save that fails never costs the file it was to replace.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

struct ImagePayload;

// Results besides 0.
inline constexpr int kEncodeCannotCreate = -1;  // the "File Create Error." box was shown
inline constexpr int kJpegEncodeFailed = -2;
inline constexpr int kPngEncodeFailed = 1;

// quality 1..100. Alpha is not written.
int WriteJpegFile(ImagePayload* image, const std::string& path, int32_t quality);
// level 0..9. A picture without alpha is written opaque, and its own alpha bytes become 255.
int WritePngFile(ImagePayload* image, const std::string& path, int32_t level);
// 24-bit, bottom row first. Alpha is not written.
int WriteBmpFile(const ImagePayload* image, const std::string& path);

}  // namespace qv
