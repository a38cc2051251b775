// Picture operations on whatever a script may give: the fuzzer chooses an operation, which small
// pictures it works on (7 x 5 with alpha, the same node again, a node sharing its picture, a
// smaller 3 x 2 picture, one without pixels) and every value (rectangles, positions, sizes, p1, p2,
// modes). Each call must end in success, a numbered error or a box: never a read or write outside a
// picture, an overflow, a hang or an allocation past the size rule.
#include <cstdint>
#include <cstring>

#include "foundation/byte_reader.h"
#include "foundation/object_tree.h"
#include "fuzz/fuzz_support.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/blend_tables.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/kernels/scale_jobs.h"
#include "graphics/picture/cg_effects.h"
#include "graphics/picture/cg_filters.h"
#include "graphics/picture/cg_nodes.h"
#include "graphics/picture/cg_scaling.h"

namespace {

using qv::ImagePayload;
using qv::ObjectNode;

// Reads the fuzzer's bytes as values; past the end everything is 0.
class Values {
 public:
  Values(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Int() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
    // Small values are the interesting ones most of the time: the top bit of the first byte
    // chooses a full 32-bit value, else one within -128..127.
    if ((value & 0x80) == 0) return static_cast<int8_t>(value >> 8);
    return static_cast<int32_t>(value);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

int32_t Clamp(int32_t value, int32_t size) {
  return value < 0 ? 0 : (value > size - 1 ? size - 1 : value);
}

void Fill(ImagePayload* image, int32_t width, int32_t height, uint8_t seed, uint8_t has_alpha) {
  image->pixels = qv::AllocCgBuffer(nullptr, width, height, nullptr);
  image->width = width;
  image->height = height;
  image->has_alpha = has_alpha;
  const size_t bytes = static_cast<size_t>(width) * 4 * (height + 1) + 4;
  for (size_t i = 0; i < bytes; ++i) image->pixels[i] = static_cast<uint8_t>(i * 37 + seed);
}

// A fresh tree of the five kinds of picture an operation may meet.
struct Pictures {
  ObjectNode root{};
  ObjectNode* nodes[5] = {};

  Pictures(uint8_t seed) {
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) nodes[i] = qv::CreateObjectNode(&root, names[i], false, i + 1);
    Fill(qv::NewImagePayload(nodes[0]), 7, 5, seed, 1);
    qv::ShareImagePayload(nodes[1], qv::PayloadOf(nodes[0]));  // shares a's picture
    Fill(qv::NewImagePayload(nodes[2]), 7, 5, static_cast<uint8_t>(seed + 1), 0);
    Fill(qv::NewImagePayload(nodes[3]), 3, 2, static_cast<uint8_t>(seed + 2), 1);
    qv::NewImagePayload(nodes[4]);  // no pixels
  }
  ~Pictures() {
    while (root.first_child) qv::ReleaseCgNode(root.first_child);
  }
  // 0..4 as above; 5 is a again (the very same node).
  ObjectNode* Pick(uint8_t choice) { return nodes[choice % 6 == 5 ? 0 : choice % 6]; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (qv::fuzz::QuietReports(), qv::SetupRowOpTable(),
                             qv::BuildBlendLookupTables(), qv::RegisterScaleJobs(), true);
  (void)ready;
  if (size < 4) return 0;
  qv::ResetErrorReport();
  Values v(data, size);
  const uint8_t operation = v.Byte();
  Pictures pictures(v.Byte());
  ObjectNode* t = pictures.Pick(v.Byte());
  ObjectNode* s1 = pictures.Pick(v.Byte());
  ObjectNode* s2 = pictures.Pick(v.Byte());
  ObjectNode* s3 = pictures.Pick(v.Byte());
  const uint8_t n = v.Byte() % 4;
  const int32_t x0 = v.Int(), y0 = v.Int(), x1 = v.Int(), y1 = v.Int();
  const int32_t p1 = v.Int(), p2 = v.Int();
  const uint8_t mode = v.Byte();
  switch (operation % 14) {
    case 0: {
      // Filters see each bound clamped into the picture, as the command gives them (not put in
      // order: x1 may lie below x0).
      const ImagePayload* image = qv::PayloadOf(t);
      qv::ApplyCgFilter(mode % 40, t, s1, Clamp(x0, image->width), Clamp(y0, image->height),
                        Clamp(x1, image->width), Clamp(y1, image->height), p1, p2, n, mode % 4);
      break;
    }
    case 1: {
      // Scalings: sizes the command allows (1..8192 pixels), kept small; geometry unchecked.
      const int32_t w100 = 100 + static_cast<int32_t>(static_cast<uint32_t>(p1) % 2400);
      const int32_t h100 = 100 + static_cast<int32_t>(static_cast<uint32_t>(p2) % 2400);
      const uint8_t modes[] = {10, 21, 31, 41, 51, 22, 0};
      qv::ScaleCgToLayer(t, s1, x0, y0, x1, y1, w100, h100, n, modes[mode % 7]);
      break;
    }
    case 2:
      qv::RotateCg(t, s1, x0, y0, x1, y1, p1, n, 11 + mode % 2);
      break;
    case 3:
      qv::BlitCg(t, s1, x0, y0, x1, y1, n);
      break;
    case 4:
      qv::BlitCgBlend(t, s1, x0, y0, x1, y1, n);
      break;
    case 5:
      qv::BlitCgMasked(t, s1, s2, x0, y0, x1, y1, p1, n);
      break;
    case 6:
      qv::RuleTransitionCg(t, s1, s2, s3, x0, y0, x1, y1, p1, p2, n);
      break;
    case 7:
      qv::CopyCgDiff(t, s1, x0, y0, x1, y1, mode, n);
      break;
    case 8:
      qv::CopyCgDiff2(t, s1, x0, y0, x1, y1, mode, n);
      break;
    case 9:
      qv::TrimCg(t, s1, n, mode % 16);
      break;
    case 10:
      // Margins that keep the canvas within a few hundred pixels each way, or far beyond it.
      qv::ResizeCg(t, s1, n, x0 % 300, x1 % 300, y0 % 300, (mode & 1) ? y1 : y1 % 300);
      break;
    case 11:
      qv::SwapLayers(t, s1, 1 + mode % 2);
      break;
    case 12:
      qv::ApplyCgFilter(mode % 2 ? 8 : 9, t, s1, x0, y0, x1, y1, p1, p2, n, 0);
      break;
    default: {
      qv::CgClip clip = qv::ClipCgRect(*qv::PayloadOf(s1), *qv::PayloadOf(t), x0, y0);
      (void)clip;
      break;
    }
  }
  return 0;
}
