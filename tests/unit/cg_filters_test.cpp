// The numbered picture filters: every filter against a plain reference written here from the
// formulas (windows summed one by one, sources looked up pixel by pixel), on small odd-sized
// pictures with and without alpha, on partial rectangles, into the input and into a second object,
// with the input and the second object one node or sharing a payload; then the filters' own edge
// cases, bad values, missing memory and the copies that move an E-mote player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/crt_random.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/memory.h"
#include "foundation/portable_math.h"
#include "graphics/codecs/gif_frames.h"
#include "graphics/image_payload.h"
#include "graphics/picture/cg_filters.h"
#include "media/emote_binding.h"
#include "media/emote_player.h"
#include "media/emote_state.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/image_files.h"
#include "tests/unit/sample_files.h"
#include "tests/unit/test_pixels.h"

namespace qv {
namespace {

// Builds small pictures, runs the engine's numbered filters on them and compares the bytes with
// slow references computed here. A Picture holds four bytes a pixel (blue, green, red, alpha) in
// row order; Sample makes one, RunFilter copies it into a node's payload, calls ApplyCgFilter and
// copies the results back out before the nodes are freed. Reference works out the expected
// rectangle for the filters that return one, while ReferenceInPlace gives a whole picture for
// threshold and fill. The shuffle needs two random streams in step, so ReferenceRandState is set
// to 77 before Reference, and RunFilter seeds the engine with 77 too. The E-mote tests share
// gEmote and gDeletedPlayers, which their fixture resets.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
  uint8_t has_alpha = 0;

  // The 64-bit coordinates keep the offset arithmetic out of 32 bits. Nothing is checked here, so
  // callers clamp or limit x and y first.
  const uint8_t* At(int64_t x, int64_t y) const { return &pixels[(y * width + x) * 4]; }
  uint8_t* At(int64_t x, int64_t y) { return &pixels[(y * width + x) * 4]; }
  bool operator==(const Picture&) const = default;
};

void PrintTo(const Picture& p, std::ostream* os) {
  *os << p.width << "x" << p.height << " alpha " << int{p.has_alpha};
}

// Both corners belong to the rectangle: {2, 1, 5, 3} is 4 wide and 3 high, hence the + 1 in each
// size and the <= in the loops.
struct Rect {
  int32_t x0, y0, x1, y1;
};

Picture Sample(int32_t width, int32_t height, uint32_t seed, uint8_t has_alpha) {
  return {width, height, TestPicture(width, height, seed), has_alpha};
}

// Cuts the rectangle out as a picture of its own that keeps the has-alpha flag. A filter run on
// this cut cannot see pixels outside the rectangle.
Picture Whole(const Picture& in, const Rect& r) {
  Picture out{r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, {}, in.has_alpha};
  for (int32_t y = r.y0; y <= r.y1; ++y)
    for (int32_t x = r.x0; x <= r.x1; ++x)
      out.pixels.insert(out.pixels.end(), in.At(x, y), in.At(x, y) + 4);
  return out;
}

// ---- references, one formula at a time ----

uint8_t Clamp(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Averages of windows x - r .. x + r cut to the line, along rows (rows = true) or columns.
Picture BoxPass(const Picture& in, int64_t r, bool rows) {
  // Sums are read from in and written to out, so averages already stored do not leak into the next
  // window.
  Picture out = in;
  for (int64_t y = 0; y < in.height; ++y)
    for (int64_t x = 0; x < in.width; ++x)
      for (int c = 0; c < 4; ++c) {
        const int64_t at = rows ? x : y, length = rows ? in.width : in.height;
        uint64_t sum = 0, count = 0;
        for (int64_t i = std::max<int64_t>(at - r, 0); i <= std::min<int64_t>(at + r, length - 1);
             ++i, ++count)
          sum += rows ? in.At(i, y)[c] : in.At(x, i)[c];
        out.At(x, y)[c] = static_cast<uint8_t>(sum / count);
      }
  return out;
}

// Filters 3 and 4 average along rows or along columns; the others do rows first and then columns.
// Both passes drop the fraction, so one average over the square window, or the passes in the other
// order, could differ by a level.
Picture ReferenceBlur(uint8_t filter, const Picture& rect, int32_t p1) {
  const int64_t r = p1 > 0 ? p1 : 1;
  Picture out = filter == 3   ? BoxPass(rect, r, true)
                : filter == 4 ? BoxPass(rect, r, false)
                              : BoxPass(BoxPass(rect, r, true), r, false);
  // A shadow keeps the blurred alpha and makes the colour black. Filter 6 does so even for a
  // picture without alpha, whereas filter 7 then acts as a plain blur.
  const bool shadow = filter == 6 || (filter == 7 && rect.has_alpha);
  for (size_t i = 0; i < out.pixels.size(); i += 4) {
    if (shadow)
      out.pixels[i] = out.pixels[i + 1] = out.pixels[i + 2] = 0;
    else if (!rect.has_alpha)
      out.pixels[i + 3] = rect.pixels[i + 3];
  }
  return out;
}

uint32_t ReferenceRandState;
// The linear congruential step of the Microsoft C runtime's rand, giving 0 to 32767. From state 77
// the next state is 77 * 214013 + 2531011 = 19010012, whose upper half is 290, so the first draw
// is 290. Unsigned arithmetic lets the state wrap modulo 2^32.
int ReferenceRand() {
  ReferenceRandState = ReferenceRandState * 214013u + 2531011u;
  return (ReferenceRandState >> 16) & 0x7FFF;
}

// The 24 orders of four pixels, numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right.
// Entry k of a row names the old pixel that lands at place k. The sequence of the rows matters,
// because a random draw picks the row: the first draw after seed 77 is 290, 290 % 24 = 2, and {3,
// 1, 2, 0} swaps the top left and bottom right pixels.
constexpr int kOrders[24][4] = {
    {3, 2, 1, 0}, {2, 3, 1, 0}, {3, 1, 2, 0}, {1, 3, 2, 0}, {2, 1, 3, 0}, {1, 2, 3, 0},
    {3, 2, 0, 1}, {2, 3, 0, 1}, {3, 0, 2, 1}, {0, 3, 2, 1}, {2, 0, 3, 1}, {0, 2, 3, 1},
    {3, 1, 0, 2}, {1, 3, 0, 2}, {3, 0, 1, 2}, {0, 3, 1, 2}, {1, 0, 3, 2}, {0, 1, 3, 2},
    {2, 1, 0, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {0, 2, 1, 3}, {1, 0, 2, 3}, {0, 1, 2, 3}};

// Rearranges the colours of the 2 x 2 block whose top left pixel is (x, y) and uses up one random
// number. Alpha stays where it was. The caller must leave room for x + 1 and y + 1.
void ReferenceShuffleBlock(Picture* p, int64_t x, int64_t y) {
  uint8_t* px[4] = {p->At(x, y), p->At(x + 1, y), p->At(x, y + 1), p->At(x + 1, y + 1)};
  // The old colours are saved first, since the writes below go to the same four pixels that they
  // are taken from.
  uint8_t old[4][3];
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) old[k][c] = px[k][c];
  const int* order = kOrders[ReferenceRand() % 24];
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) px[k][c] = old[order[k]][c];
}

// Makes p1 / 2 rounds, so a p1 of 1 or less leaves the picture alone. Blocks overlap those of
// earlier sweeps and each draws the next random number, so the order of sweeps, rows and columns
// decides the result and has to follow the engine's.
Picture ReferenceShuffle(Picture p, int32_t p1) {
  const int64_t w = p.width, h = p.height;
  for (int64_t i = 0; i < p1 / 2; ++i) {
    // The first sweep of a round runs from the top left, starting i pixels in on both axes. The
    // limits h - 1 and w - 1 keep the second row and column of a block inside, and a side of one
    // pixel gets no blocks.
    for (int64_t b = 0; i + 2 * b < h - 1; ++b)
      for (int64_t a = 0; i + 2 * a < w - 1; ++a) ReferenceShuffleBlock(&p, i + 2 * a, i + 2 * b);
    // The second sweep comes back from the bottom right. Its columns move in by i, but its rows
    // start at h - 2 in each round and stop at row i. For w = 5 and i = 0 the first sweep takes
    // columns 0 and 2, this one 3 and 1.
    for (int64_t b = 0; h - 2 - 2 * b >= i; ++b)
      for (int64_t a = 0; i + 2 * a < w - 1; ++a)
        ReferenceShuffleBlock(&p, w - 2 - i - 2 * a, h - 2 - 2 * b);
  }
  return p;
}

// The block [start, end) of a mosaic side holding position v.
std::pair<int64_t, int64_t> MosaicSpan(int64_t v, int64_t length, int64_t s) {
  // The first block takes the remainder, so that a block border falls on length / 2 and the grid
  // is laid out from the middle. For length 7 and s = 2 the offset is 3 % 2 = 1; position 4 then
  // gives start 1 + 3 / 2 * 2 = 3 and the block [3, 5).
  const int64_t offset = (length / 2) % s;
  if (v < offset) return {0, offset};
  const int64_t start = offset + (v - offset) / s * s;
  return {start, std::min(start + s, length)};
}

// Finds the block of each pixel afresh and averages it whole, reading from p so that finished
// pixels do not count twice. A p1 below 1 means blocks of one pixel, which change nothing; alpha
// is copied as it is.
Picture ReferenceMosaic(const Picture& p, int32_t p1) {
  const int64_t s = p1 > 0 ? p1 : 1;
  Picture out = p;
  for (int64_t y = 0; y < p.height; ++y)
    for (int64_t x = 0; x < p.width; ++x) {
      auto [left, right] = MosaicSpan(x, p.width, s);
      auto [top, bottom] = MosaicSpan(y, p.height, s);
      for (int c = 0; c < 3; ++c) {
        uint64_t sum = 0;
        for (int64_t v = top; v < bottom; ++v)
          for (int64_t u = left; u < right; ++u) sum += p.At(u, v)[c];
        // Divides by the block's real area, as blocks at the borders may be cut short.
        out.At(x, y)[c] = static_cast<uint8_t>(sum / ((right - left) * (bottom - top)));
      }
    }
  return out;
}

// Looks each pixel up at a place moved by a sine of its row and a cosine of its column, with p1 as
// the amplitude in pixels and p2 as a phase in degrees. Filter 21 moves sideways only, 22 up and
// down only, 23 both ways. The angles use positions in the whole picture, so moving the rectangle
// does not restart the wave.
Picture ReferenceWave(const Picture& in, const Rect& r, int32_t p1, int32_t p2, uint8_t filter) {
  Picture out{r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, {}, in.has_alpha};
  // Single precision on purpose of the comparison: the product is cut to a whole number below, so
  // a more exact constant could move a pixel by one where the value lies close to an integer.
  const float degree = 3.14159265358979323846f / 180.0f;
  const double ax = filter == 22 ? 0 : p1, ay = filter == 21 ? 0 : p1;
  for (int64_t y = r.y0; y <= r.y1; ++y)
    for (int64_t x = r.x0; x <= r.x1; ++x) {
      // The cast cuts towards zero. With p1 = 9 and an angle of 45 degrees, 9 * 0.707 = 6.36 gives
      // 6, and at -45 degrees it gives -6, not -7.
      int64_t dx = static_cast<int64_t>(PortableSin(double(y + p2) * degree) * ax);
      int64_t dy = static_cast<int64_t>(PortableCos(double(x + p2) * degree) * ay);
      // Sources are held inside the rectangle rather than the picture, so its border pixels repeat
      // where the wave points past them.
      int64_t sx = std::clamp<int64_t>(x + dx, r.x0, r.x1),
              sy = std::clamp<int64_t>(y + dy, r.y0, r.y1);
      out.pixels.insert(out.pixels.end(), in.At(sx, sy), in.At(sx, sy) + 4);
    }
  return out;
}

// Turns each pixel's source position about the centre by an angle that is p1 tenths of a degree in
// the middle and shrinks evenly with distance. For 13 x 11 and p1 = 450 the reach is 10; at
// distance 5 the angle is 45 - 22.5 = 22.5 degrees, cs = 236 and sn = 97. Pixel (11, 5), five
// right of the centre (6, 5), thus reads column 6 + (5 * 236 >> 8) = 10 and row 5 + (5 * 97 >> 8)
// = 6.
Picture ReferenceSwirl(const Picture& in, const Rect& r, int32_t p1) {
  const int64_t w = r.x1 - r.x0 + 1, h = r.y1 - r.y0 + 1, cx = w / 2, cy = h / 2;
  // Larger than the distance from the centre to the furthest corner, so the angle does not change
  // sign inside the picture. It is at least 2 even for one pixel, which keeps the division below
  // from meeting zero.
  const int64_t reach = static_cast<int64_t>(1 + (PortableHypot(double(w), double(h)) + 1) * 0.5);
  const double pi = 3.14159265358979323846;
  Picture out{int32_t(w), int32_t(h), {}, in.has_alpha};
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const int64_t d =
          static_cast<int64_t>(PortableHypot(double(std::abs(x - cx)), double(std::abs(y - cy))));
      const double a = (p1 / 10.0 - double(d) * p1 / (10.0 * double(reach))) * (pi / 180);
      // Sine and cosine become whole numbers with 256 standing for 1. The casts cut towards zero,
      // while the shifts by 8 below round down, so negative offsets round differently from
      // positive ones.
      const int64_t cs = static_cast<int64_t>(PortableCos(a) * 256),
                    sn = static_cast<int64_t>(PortableSin(a) * 256);
      const int64_t sx = std::clamp<int64_t>((((x - cx) * cs - (y - cy) * sn) >> 8) + cx, 0, w - 1);
      const int64_t sy = std::clamp<int64_t>((((x - cx) * sn + (y - cy) * cs) >> 8) + cy, 0, h - 1);
      const uint8_t* s = in.At(r.x0 + sx, r.y0 + sy);
      out.pixels.insert(out.pixels.end(), s, s + 4);
    }
  return out;
}

// Changes pixels one at a time without looking at their neighbours. Alpha stays, and a filter
// number with no branch here returns the rectangle unchanged.
Picture ReferenceColour(const Picture& rect, uint8_t filter, int32_t p1) {
  Picture out = rect;
  for (size_t i = 0; i < out.pixels.size(); i += 4) {
    const uint8_t* s = &rect.pixels[i];
    uint8_t* d = &out.pixels[i];
    // The grey level is the plain mean of the three colours with its fraction dropped; filter 29
    // moves colours away from it or towards it.
    const int64_t g = (s[0] + s[1] + s[2]) / 3;
    if (filter == 1) {
      for (int c = 0; c < 3; ++c) d[c] = Clamp(int64_t{s[c]} + p1 - 128);
    } else if (filter == 12) {
      for (int c = 0; c < 3; ++c) {
        // Each colour has its own byte of p1, the lowest for blue, and 128 is neutral. Above that
        // the colour moves towards 255, below it towards 0. A byte of 224 on the value 100 gives
        // 100 + (96 * 155 >> 7) = 216, and a byte of 0 gives 0.
        const int v = (uint32_t(p1) >> (8 * c)) & 0xFF;
        const int up = std::max(v - 128, 0), down = std::max(128 - v, 0);
        d[c] = Clamp(s[c] + ((up * (255 - s[c])) >> 7) - ((down * s[c]) >> 7));
      }
    } else if (filter == 27) {
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(255 - s[c]);
    } else if (filter == 29 && p1 >= 128) {
      // One gain has to serve the three colours, or the hue would shift when one of them hits a
      // limit. For 20, 100, 180 and p1 = 256 the grey is 100 and k is 128. The first would reach
      // -60, which allows a gain of 20 * 128 / 80 = 32, the last 260, which allows 120; the
      // smaller, 32, gives 0, 100, 200.
      int64_t k = int64_t{p1} - 128, least = k;
      for (int c = 0; c < 3; ++c) {
        const int64_t dc = s[c] - g, v = s[c] + ((dc * k) >> 7);
        // A value can leave 0 to 255 only when its distance from grey is not zero, so neither
        // division meets a zero dc.
        if (v > 255) least = std::min(least, ((255 - s[c]) * 128) / dc);
        if (v < 0) least = std::min(least, (-s[c] * 128) / dc);
      }
      for (int c = 0; c < 3; ++c) d[c] = Clamp(s[c] + (((s[c] - g) * least) >> 7));
    } else if (filter == 29) {
      // Below 128 the colours move towards grey: p1 = 0 makes k = 128, which lands exactly on g.
      const int64_t k = 128 - int64_t{p1};
      for (int c = 0; c < 3; ++c) d[c] = Clamp(s[c] + (((g - s[c]) * k) >> 7));
    } else if (filter == 38) {
      // The weights add up to 1024, so sum is the brightness scaled by 2^20, and the constants
      // shift the three colours apart. Grey 100 gives 104857600, from which blue becomes 55, green
      // 99 and red 117. Black makes blue and green negative, so they are clamped to 0, while red
      // becomes 17.
      const int64_t sum = (306 * s[2] + 601 * s[1] + 117 * s[0]) * 1024;
      d[0] = Clamp((sum - 46347025) >> 20);
      d[1] = Clamp((sum - 287585) >> 20);
      d[2] = Clamp((sum + 18748416) >> 20);
    }
  }
  return out;
}

// What a filter gives for the rectangle, as a picture of the rectangle's size.
Picture Reference(uint8_t filter, const Picture& in, const Rect& r, int32_t p1, int32_t p2) {
  // Blur, shuffle, mosaic and colour filters work on this cut alone, so pixels outside do not
  // bleed into their result. Mirror, flip, wave and swirl take the whole picture with r because
  // they need positions in it.
  const Picture rect = Whole(in, r);
  switch (filter) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
      return ReferenceBlur(filter, rect, p1);
    case 8:
    case 9:
      return rect;
    case 10:
      return ReferenceShuffle(rect, p1);
    // Mirrors the whole picture and then takes the rectangle, so sources may lie outside it. In a
    // picture 7 wide, the columns 2 to 5 are read from 4, 3, 2 and 1.
    case 11: {
      Picture out = rect;
      for (int64_t k = 0; k < rect.height; ++k)
        for (int64_t j = 0; j < rect.width; ++j)
          std::memcpy(out.At(j, k), in.At(in.width - 1 - r.x0 - j, r.y0 + k), 4);
      return out;
    }
    case 20:
      return ReferenceMosaic(rect, p1);
    case 21:
    case 22:
    case 23:
      return ReferenceWave(in, r, p1, p2, filter);
    case 37: {
      Picture out = rect;
      for (int64_t k = 0; k < rect.height; ++k)
        for (int64_t j = 0; j < rect.width; ++j)
          std::memcpy(out.At(j, k), in.At(r.x0 + j, in.height - 1 - r.y0 - k), 4);
      return out;
    }
    case 39:
      return ReferenceSwirl(in, r, p1);
    default:
      return ReferenceColour(rect, filter, p1);
  }
}

// The in-place filters on the rectangle of the whole picture.
Picture ReferenceInPlace(uint8_t filter, Picture p, const Rect& r, int32_t p1, uint8_t mode) {
  for (int64_t y = r.y0; y <= r.y1; ++y)
    for (int64_t x = r.x0; x <= r.x1; ++x) {
      uint8_t* d = p.At(x, y);
      const uint32_t v = uint32_t(p1);
      if (filter == 19) {
        // Compares the sum with three times the level instead of dividing, in 64 bits so that
        // extreme levels do not overflow. With p1 = 100 a sum of 299 turns black and 300 white.
        d[0] = d[1] = d[2] = int64_t{d[0]} + d[1] + d[2] < 3 * int64_t{p1} ? 0 : 255;
      } else if (mode == 1) {
        d[0] = uint8_t(v), d[1] = uint8_t(v >> 8), d[2] = uint8_t(v >> 16), d[3] = 255;
      } else if (mode == 2) {
        d[3] = uint8_t(v);
      } else if (mode == 3) {
        d[0] = uint8_t(v), d[1] = uint8_t(v >> 8), d[2] = uint8_t(v >> 16), d[3] = uint8_t(v >> 24);
      }
    }
  return p;
}

// ---- running the engine's filter on layer-tree nodes ----

void SetPicture(ImagePayload* payload, const Picture& p) {
  std::free(payload->pixels);
  payload->pixels = AllocCgBuffer(nullptr, p.width, p.height, nullptr);
  std::memcpy(payload->pixels, p.pixels.data(), p.pixels.size());
  payload->width = p.width;
  payload->height = p.height;
  payload->has_alpha = p.has_alpha;
}

// Takes a copy, so the result outlives the payload. A payload without pixels gives its size with
// an empty vector.
Picture GetPicture(const ImagePayload* payload) {
  Picture p{payload->width, payload->height, {}, payload->has_alpha};
  if (payload->pixels)
    p.pixels.assign(payload->pixels, payload->pixels + size_t(p.width) * p.height * 4);
  return p;
}

// Where the result goes: no second node, a second node with its own payload, the input node named
// twice, or two nodes on one payload. The last two show whether a filter reads pixels that it has
// already overwritten.
enum class Target { kInput, kSecond, kSameNode, kSharedPayload };

// Two nodes with their own payloads (or one shared), freed at the end.
struct FilterNodes {
  // The nodes are declared before the payload pointers because members are initialised in this
  // order and NewImagePayload is given the address of input_node.
  ObjectNode input_node{}, second_node{};
  ImagePayload* input = NewImagePayload(&input_node);
  ImagePayload* second = nullptr;

  explicit FilterNodes(Target target) {
    if (target == Target::kSharedPayload)
      second = ShareImagePayload(&second_node, input);
    else if (target == Target::kSecond)
      second = NewImagePayload(&second_node);
  }
  ~FilterNodes() {
    FreeImagePayload(input);
    // With a shared payload both pointers are equal, and this test keeps it from being freed
    // twice.
    if (second != input) FreeImagePayload(second);
  }
  ObjectNode* SecondNode(Target target) {
    return target == Target::kInput      ? nullptr
           : target == Target::kSameNode ? &input_node
                                         : &second_node;
  }
};

struct Outcome {
  int32_t result;
  Picture input;   // the input after the filter
  Picture target;  // what received the result
};

Outcome RunFilter(uint8_t filter, const Picture& in, const Rect& r, int32_t p1, int32_t p2,
                  Target target, uint8_t fill_mode = 1) {
  FilterNodes nodes(target);
  SetPicture(nodes.input, in);
  const uint8_t n = target == Target::kInput ? 0 : 1;
  ObjectNode* second = nodes.SecondNode(target);
  // Seeded right before the filter, so nothing else can draw a number in between. The caller sets
  // ReferenceRandState to the same 77.
  SeedCrtRandom(77);
  Outcome out;
  out.result = ApplyCgFilter(filter, &nodes.input_node, second, r.x0, r.y0, r.x1, r.y1, p1, p2, n,
                             fill_mode);
  // Both pictures are read before nodes goes out of scope and frees the payloads. Unless the
  // target has a payload of its own, the two are the same picture after the filter.
  out.input = GetPicture(nodes.input);
  out.target = GetPicture(second ? PayloadOf(second) : nodes.input);
  return out;
}

// The filters whose result has the rectangle's size and can be checked through Reference. Copies
// (8 and 9), threshold (19) and fills (24 to 26) have tests of their own below.
constexpr uint8_t kRectangleFilters[] = {1,  2,  3,  4,  5,  6,  7,  10, 11, 12,
                                         20, 21, 22, 23, 27, 29, 37, 38, 39};

struct FilterCase {
  int32_t width, height;
  Rect rect;
  int32_t p1, p2;
};

// Pictures 1 x 1 to 9 x 7, whole and partial rectangles, radii from 0 to past the picture.
const FilterCase kCases[] = {
    {1, 1, {0, 0, 0, 0}, 0, 0},    {7, 5, {0, 0, 6, 4}, 1, 30},   {7, 5, {2, 1, 5, 3}, 2, 200},
    {9, 7, {1, 2, 8, 6}, 3, -45},  {9, 1, {0, 0, 8, 0}, 4, 90},   {1, 9, {0, 2, 0, 7}, 200, 7},
    {5, 6, {0, 0, 4, 5}, 7, 1000}, {6, 5, {1, 0, 4, 4}, 64, 359},
};

void ExpectFilterMatches(uint8_t filter, const FilterCase& c, int32_t p1, uint8_t has_alpha) {
  const Picture in = Sample(c.width, c.height, filter * 31 + c.width, has_alpha);
  // One reset is enough here, since Reference runs once for the four targets, while RunFilter
  // seeds the engine anew each time.
  ReferenceRandState = 77;
  Picture want = Reference(filter, in, c.rect, p1, c.p2);
  want.has_alpha = has_alpha;
  const std::string where = "filter " + std::to_string(filter) + " " + std::to_string(c.width) +
                            "x" + std::to_string(c.height) + " p1 " + std::to_string(p1) +
                            " alpha " + std::to_string(has_alpha);
  for (Target target :
       {Target::kInput, Target::kSecond, Target::kSameNode, Target::kSharedPayload}) {
    Outcome got = RunFilter(filter, in, c.rect, p1, c.p2, target);
    EXPECT_EQ(got.result, 0) << where;
    EXPECT_EQ(got.target, want) << where << " target " << int(target);
    // Checked for this target alone, because with the others the result replaces the input's own
    // pixels.
    if (target == Target::kSecond) EXPECT_EQ(got.input, in) << where << " input changed";
  }
}

TEST(CgFilters, EveryRectangleFilterMatchesItsReference) {
  for (uint8_t filter : kRectangleFilters)
    for (const FilterCase& c : kCases)
      for (uint8_t has_alpha : {0, 1}) {
        // Colour filters read p1 as a level or a colour: give them levels across their range.
        int32_t p1 = c.p1;
        // Brings the value into 0 to 256, on both sides of the neutral 128: 4 becomes 148, and 200
        // becomes 7400 % 257 = 204.
        if (filter == 1 || filter == 29) p1 = c.p1 * 37 % 257;
        // For p1 = 0 the bytes are 0x80 for blue, 0xE0 for green and 0x10 for red, so one colour
        // stays, one rises and one falls in the same picture.
        if (filter == 12) p1 = 0x10E080 + c.p1 * 0x0B0D03;
        // Runs from -300 (30 degrees one way) up to 8700, more than two full turns the other way.
        if (filter == 39) p1 = c.p1 * 45 - 300;
        ExpectFilterMatches(filter, c, p1, has_alpha);
      }
}

// Windows thousands of pixels long, over bytes near 255, still divide exactly.
TEST(CgFilters, LongWindowsAverageExactly) {
  for (auto [width, height, filter] : {std::tuple{2501, 1, 3}, std::tuple{1, 2501, 4}}) {
    Picture in = Sample(width, height, 5, 1);
    // A step of 7 shares no factor with 4, so the bright bytes fall on the four channels in turn.
    for (size_t i = 0; i < in.pixels.size(); i += 7) in.pixels[i] = 255;
    const Rect whole{0, 0, width - 1, height - 1};
    // For 1249 even the middle window stops one pixel short of both ends, 1500 covers the whole
    // line near the middle, and 2600 covers it from each position. A full window can sum to 2501 *
    // 255 = 637755, well past 16 bits.
    for (int32_t radius : {1249, 1500, 2600})
      EXPECT_EQ(RunFilter(uint8_t(filter), in, whole, radius, 0, Target::kInput).target,
                Reference(uint8_t(filter), in, whole, radius, 0))
          << filter << " radius " << radius;
  }
}

// The rectangle filters put the input's has-alpha on the second object; the input's own flag and
// pixels stay.
TEST(CgFilters, ResultIntoASecondObjectTakesTheInputsHasAlpha) {
  for (uint8_t has_alpha : {0, 1}) {
    FilterNodes nodes(Target::kSecond);
    SetPicture(nodes.input, Sample(5, 3, 4, has_alpha));
    // The second object starts with the opposite flag and another size, so values left over from
    // before would show.
    SetPicture(nodes.second, Sample(2, 2, 5, !has_alpha));
    ASSERT_EQ(ApplyCgFilter(27, &nodes.input_node, &nodes.second_node, 0, 0, 4, 2, 0, 0, 1, 0), 0);
    EXPECT_EQ(nodes.second->has_alpha, has_alpha);
    EXPECT_EQ(nodes.second->width, 5);
  }
}

struct InPlaceCase {
  uint8_t filter;
  uint8_t mode;
  int32_t p1;
  Rect rect;
  uint8_t has_alpha_after;  // of whatever takes the result; 2 = the input's own
};

// The want column holds the rule for the flag: an alpha of 255 written over the whole picture
// clears it, while another alpha, or 255 on a part, sets it. Threshold, plain colour and an
// unknown mode leave it alone. The result has the full 7 x 5 size even for a partial rectangle.
TEST(CgFilters, ThresholdAndFillChangeTheRectangleInPlaceOrInAWholeCopy) {
  const InPlaceCase cases[] = {
      {19, 1, 0, {0, 0, 6, 4}, 2},                     // no sum below 0: white
      {19, 1, 256, {0, 0, 6, 4}, 2},                   // every sum below 768: black
      {19, 1, 100, {2, 1, 5, 3}, 2},                   // part of the picture
      {24, 1, 0x12345678, {1, 1, 3, 2}, 2},            // colour, opaque: flag untouched
      {25, 2, 0x40, {0, 0, 6, 4}, 1},                  // alpha only
      {26, 2, 0xFF, {0, 0, 6, 4}, 0},                  // opaque over the whole picture
      {24, 2, 0xFF, {0, 0, 5, 4}, 1},                  // opaque, but not the whole picture
      {24, 3, int32_t(0xFF000000u), {0, 0, 6, 4}, 0},  // black, opaque, whole
      {24, 3, int32_t(0x80000000u), {0, 0, 6, 4}, 1},  // half transparent
      {24, 7, 0x123456, {0, 0, 6, 4}, 2},              // no such mode: nothing changes
  };
  for (const InPlaceCase& c : cases)
    for (uint8_t has_alpha : {0, 1}) {
      const Picture in = Sample(7, 5, c.filter + c.mode, has_alpha);
      Picture want = ReferenceInPlace(c.filter, in, c.rect, c.p1, c.mode);
      want.has_alpha = c.has_alpha_after == 2 ? has_alpha : c.has_alpha_after;
      for (Target target : {Target::kInput, Target::kSecond, Target::kSharedPayload}) {
        Outcome got = RunFilter(c.filter, in, c.rect, c.p1, 0, target, c.mode);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.target, want)
            << int(c.filter) << " mode " << int(c.mode) << " target " << int(target);
        if (target == Target::kSecond) EXPECT_EQ(got.input, in) << "the input stays";
      }
    }
}

TEST(CgFilters, CopyTakesTheRectangleAndWithFilter8TheProperties) {
  FilterNodes nodes(Target::kSecond);
  const Picture in = Sample(6, 4, 9, 1);
  SetPicture(nodes.input, in);
  nodes.input->opacity = 77;
  nodes.input->x = 12;
  // The second object held a GIF's frames: the copy frees them (the leak checker sees any left).
  auto* table = AllocRecord<GifFrameTable>();
  ASSERT_NE(table, nullptr);
  for (size_t i = 0; i < 2; ++i)
    table->frames[i] = static_cast<GifFrame*>(std::calloc(1, GifFrameBytes(4, 3)));
  // The payload takes over the table and its frames here, so the test does not free them itself.
  nodes.second->gif_frames = table;
  MakeEmoteState(nodes.second)->param1 = 0.5f;
  ASSERT_EQ(ApplyCgFilter(8, &nodes.input_node, &nodes.second_node, 1, 1, 4, 2, 0, 0, 1, 0), 0);
  EXPECT_EQ(GetPicture(nodes.second), Whole(in, {1, 1, 4, 2}));
  EXPECT_EQ(nodes.second->opacity, 77);
  EXPECT_EQ(nodes.second->x, 12);
  EXPECT_EQ(nodes.second->gif_frames, nullptr);
  EXPECT_EQ(EmoteStateOf(nodes.second).param1, 0.5f) << "only filter 9 resets the E-mote look";

  // Without a second object there is nothing to copy to.
  EXPECT_EQ(ApplyCgFilter(9, &nodes.input_node, nullptr, 0, 0, 5, 3, 0, 0, 0, 0), 0);
  // The call succeeds and must leave the pixels as they were.
  EXPECT_EQ(GetPicture(nodes.input), in);
}

// The E-mote look (origin, saturation, colour) travels with a copy as the other properties do,
// back to the neutral look from a source that never had one; a picture that never had a look set
// gets no E-mote state from a copy.
TEST(CgFilters, Filter8CopiesTheEmoteLook) {
  struct Case {
    bool input_has_look, second_has_look;
  } cases[] = {{true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    FilterNodes nodes(Target::kSecond);
    SetPicture(nodes.input, Sample(3, 2, 5, 1));
    if (c.input_has_look)
      *MakeEmoteState(nodes.input) = {.origin_x = 7, .saturation = 9, .colour = 5};
    if (c.second_has_look) *MakeEmoteState(nodes.second) = {.origin_y = -3, .colour = 0x123456};
    ASSERT_EQ(ApplyCgFilter(8, &nodes.input_node, &nodes.second_node, 0, 0, 2, 1, 0, 0, 1, 0), 0);
    // Compared with the input's state as read after the copy, so the row where only the second
    // object had a look expects its origin_y of -3 and its colour to be gone.
    const EmoteState& look = EmoteStateOf(nodes.second);
    const EmoteState& want = EmoteStateOf(nodes.input);
    EXPECT_EQ(look.origin_x, want.origin_x) << c.input_has_look;
    EXPECT_EQ(look.origin_y, want.origin_y) << c.input_has_look;
    EXPECT_EQ(look.saturation, want.saturation) << c.input_has_look;
    EXPECT_EQ(look.colour, want.colour) << c.input_has_look;
    EXPECT_EQ(EmoteOf(nodes.second) != nullptr, c.input_has_look || c.second_has_look);
  }
}

// ---- the E-mote player moving with filters 8 and 9 ----

std::vector<uint32_t> gDeletedPlayers;
// Stands in for the driver's delete call and records the player numbers, so a test can tell which
// players were deleted and in what order.
intptr_t DeletePlayer(uint32_t player) {
  gDeletedPlayers.push_back(player);
  return 0;
}

struct EmoteMoveTest : ::testing::Test {
  void SetUp() override {
    ResetEmoteBinding();
    gDeletedPlayers.clear();
    // Installed after the reset, so that the reset cannot undo it.
    gEmote.entries[kEmoteDrvDeletePlayer] = reinterpret_cast<void*>(DeletePlayer);
  }
  // MakeEmoteLayer leaves plain payload pointers in gEmote.slots, and the nodes of a test body are
  // gone by now; the binding is reset so that the next test does not start with them.
  void TearDown() override { ResetEmoteBinding(); }
  // Makes a payload look like a loaded E-mote layer: the kind, the player number, the file name
  // and a slot that points back at the payload. The name must fit file_name, as strcpy does not
  // check.
  static void MakeEmoteLayer(ImagePayload* payload, uint32_t player, const char* file, int slot) {
    payload->kind = 2;
    MakeEmoteState(payload)->player = player;
    std::strcpy(payload->file_name, file);
    gEmote.slots[slot] = payload;
  }
};

TEST_F(EmoteMoveTest, Filter9MovesThePlayerAndItsSlotsToTheSecondObject) {
  FilterNodes nodes(Target::kSecond);
  SetPicture(nodes.input, Sample(3, 3, 1, 1));
  MakeEmoteLayer(nodes.input, 41, "chara.psb", 5);
  MakeEmoteLayer(nodes.second, 42, "old.psb", 9);
  EmoteState* second_state = EmoteOf(nodes.second);
  // Set away from the values expected after the move (1.0 and option 1), so that the reset by
  // filter 9 can be seen.
  second_state->param1 = second_state->param2 = second_state->param3 = 0.5f;
  second_state->option = 0;
  ASSERT_EQ(ApplyCgFilter(9, &nodes.input_node, &nodes.second_node, 0, 0, 2, 2, 0, 0, 1, 0), 0);
  EXPECT_EQ(gDeletedPlayers, std::vector<uint32_t>{42}) << "the second object's own player goes";
  EXPECT_EQ(gEmote.slots[9], nullptr);
  // The slot number stays with player 41; only the payload that it points at changes.
  EXPECT_EQ(gEmote.slots[5], nodes.second);
  EXPECT_EQ(nodes.second->kind, 2);
  EXPECT_EQ(EmotePlayerOf(nodes.second), 41u);
  EXPECT_STREQ(nodes.second->file_name, "chara.psb");
  EXPECT_EQ(EmoteStateOf(nodes.second).param1, 1.0f);
  EXPECT_EQ(EmoteStateOf(nodes.second).param2, 1.0f);
  EXPECT_EQ(EmoteStateOf(nodes.second).param3, 1.0f);
  EXPECT_EQ(EmoteStateOf(nodes.second).option, 1);
  // The input ends as an ordinary picture without player or file name, so the player has one
  // owner.
  EXPECT_EQ(nodes.input->kind, 1);
  EXPECT_EQ(EmotePlayerOf(nodes.input), 0u);
  EXPECT_STREQ(nodes.input->file_name, "");
}

TEST_F(EmoteMoveTest, CopyOntoItsOwnPayloadKeepsThePlayer) {
  for (Target target : {Target::kSameNode, Target::kSharedPayload})
    for (uint8_t filter : {8, 9}) {
      FilterNodes nodes(target);
      SetPicture(nodes.input, Sample(4, 3, 1, 1));
      MakeEmoteLayer(nodes.input, 41, "chara.psb", 0);
      ASSERT_EQ(ApplyCgFilter(filter, &nodes.input_node, nodes.SecondNode(target), 1, 0, 2, 2, 0, 0,
                              1, 0),
                0);
      EXPECT_TRUE(gDeletedPlayers.empty());
      EXPECT_EQ(EmotePlayerOf(nodes.input), 41u);
      EXPECT_EQ(nodes.input->kind, 2);
      EXPECT_EQ(gEmote.slots[0], nodes.input);
      // The rectangle covers columns 1 to 2 of a picture 4 wide, so a width of 2 proves that the
      // copy was made even though the player stayed.
      EXPECT_EQ(nodes.input->width, 2) << "the pixels are still copied";
    }
}

TEST_F(EmoteMoveTest, APictureWithoutPlayerMovesNothing) {
  FilterNodes nodes(Target::kSecond);
  SetPicture(nodes.input, Sample(3, 3, 1, 0));
  MakeEmoteLayer(nodes.second, 42, "old.psb", 3);
  ASSERT_EQ(ApplyCgFilter(8, &nodes.input_node, &nodes.second_node, 0, 0, 2, 2, 0, 0, 1, 0), 0);
  EXPECT_TRUE(gDeletedPlayers.empty());
  EXPECT_EQ(EmotePlayerOf(nodes.second), 42u);
  EXPECT_EQ(gEmote.slots[3], nodes.second);
}

// ---- the filters' own edge cases ----

TEST(CgFilters, EdgeCases) {
  // The first pixel already has colours at 0 and 255, so more saturation has no room and leaves it
  // alone. The second has grey level 80 and reaches 0, 80, 160 without clipping.
  const Picture grey_red = {2, 1, {0, 0, 255, 9, 40, 80, 120, 200}, 1};
  struct Row {
    const char* what;
    uint8_t filter;
    int32_t p1;
    Picture in;
    std::vector<uint8_t> want;
  };
  const Picture sample = Sample(3, 2, 3, 1);
  auto same = [](const Picture& p) { return p.pixels; };
  const Row rows[] = {
      {"brightness 128 changes nothing", 1, 128, sample, same(sample)},
      {"brightness 0 darkens by 128", 1, 0, {1, 1, {10, 130, 255, 7}, 0}, {0, 2, 127, 7}},
      {"blur radius 0 is 1: the edge averages two",
       3,
       0,
       {3, 1, {10, 0, 0, 0, 21, 0, 0, 0, 90, 0, 0, 0}, 1},
       {15, 0, 0, 0, 40, 0, 0, 0, 55, 0, 0, 0}},
      {"saturation 0 is grey", 29, 0, grey_red, {85, 85, 85, 9, 80, 80, 80, 200}},
      {"saturation 256 keeps a clipping pixel", 29, 256, grey_red, {0, 0, 255, 9, 0, 80, 160, 200}},
      {"swirl 0 copies", 39, 0, Sample(5, 4, 2, 1), same(Sample(5, 4, 2, 1))},
      {"colour balance 0x808080 changes nothing", 12, 0x808080, sample, same(sample)},
  };
  for (const Row& row : rows) {
    Outcome got = RunFilter(row.filter, row.in, {0, 0, row.in.width - 1, row.in.height - 1}, row.p1,
                            0, Target::kInput);
    EXPECT_EQ(got.target.pixels, row.want) << row.what;
  }

  // A mosaic 10 wide with blocks of 4: columns [0,1), [1,5), [5,9), [9,10).
  Picture stripes{10, 1, {}, 0};
  for (int x = 0; x < 10; ++x)
    stripes.pixels.insert(stripes.pixels.end(), {uint8_t(x * 10), 0, 0, 0});
  Outcome mosaic = RunFilter(20, stripes, {0, 0, 9, 0}, 4, 0, Target::kInput);
  std::vector<uint8_t> blues;
  for (int x = 0; x < 10; ++x) blues.push_back(mosaic.target.pixels[x * 4]);
  // The four-pixel blocks average 10 to 40 as 25 and 50 to 80 as 65; the single columns at the
  // ends keep 0 and 90.
  EXPECT_EQ(blues, (std::vector<uint8_t>{0, 25, 25, 25, 25, 65, 65, 65, 65, 90}));

  // Filter 37 on a part of the picture shows that part of the flipped picture.
  const Picture tall = Sample(3, 6, 8, 1);
  const Picture flipped = RunFilter(37, tall, {0, 0, 2, 5}, 0, 0, Target::kInput).target;
  EXPECT_EQ(RunFilter(37, tall, {1, 1, 2, 2}, 0, 0, Target::kInput).target,
            Whole(flipped, {1, 1, 2, 2}));
}

// ---- nothing to do, bad values, missing memory ----

TEST(CgFilters, NothingHappensWithoutPixelsOrWithAReversedRectangle) {
  const Picture in = Sample(4, 4, 6, 1);
  for (uint8_t filter : {2, 19, 24, 27, 39}) {
    // The first rectangle is reversed from left to right, the second from top to bottom.
    for (const Rect& r : {Rect{3, 0, 1, 3}, Rect{0, 3, 3, 1}}) {
      Outcome got = RunFilter(filter, in, r, 1, 0, Target::kInput);
      EXPECT_EQ(got.result, 0);
      EXPECT_EQ(got.input, in) << int(filter);
    }
    FilterNodes nodes(Target::kSecond);  // both new: 1 x 1 without pixels
    EXPECT_EQ(ApplyCgFilter(filter, &nodes.input_node, &nodes.second_node, 0, 0, 0, 0, 1, 0, 1, 1),
              0);
    EXPECT_EQ(nodes.second->pixels, nullptr);
  }
  EXPECT_EQ(TakeReportedError(), "");
}

TEST(CgFilters, ASecondObjectWithoutPixelsGetsTheResult) {
  const Picture in = Sample(5, 4, 2, 0);
  for (uint8_t filter : {19, 27}) {
    Outcome got = RunFilter(filter, in, {1, 1, 3, 2}, 300, 0, Target::kSecond);
    // Threshold hands over a copy of the whole picture, 5 wide, while the inverting filter hands
    // over just the rectangle, columns 1 to 3.
    EXPECT_EQ(got.target.width, filter == 19 ? 5 : 3);
    EXPECT_EQ(got.target.pixels.size(), size_t(got.target.width) * got.target.height * 4);
  }
}

TEST(CgFilters, ExtremeValuesGiveAPictureNeverAFault) {
  const Picture in = Sample(6, 5, 12, 1);
  const int32_t extremes[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
  // Ends with 13 and 255, numbers the references have no formula for; they too must return 0 and
  // leave the input alone.
  const uint8_t all[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 29, 37, 38, 39, 13, 255};
  for (uint8_t filter : all)
    for (int32_t p1 : extremes)
      for (int32_t p2 : {INT32_MIN, INT32_MAX}) {
        Outcome got = RunFilter(filter, in, {0, 0, 5, 4}, p1, p2, Target::kSecond, 3);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.input, in);
      }
  // A rectangle beyond the picture is cut to it.
  Outcome cut = RunFilter(27, in, {INT32_MIN, 2, INT32_MAX, INT32_MAX}, 0, 0, Target::kInput);
  EXPECT_EQ(cut.target, Reference(27, in, {0, 2, 5, 4}, 0, 0));
  EXPECT_EQ(TakeReportedError(), "");
}

TEST(CgFilters, AResultWiderThanTheLimitIsRefused) {
  FilterNodes nodes(Target::kInput);
  nodes.input->pixels = static_cast<uint8_t*>(std::calloc(CgBufferBytes(8193, 1), 1));
  nodes.input->width = 8193;
  // Columns 0 to 8192 make a result 8193 wide. The refusal must leave the input's width as it was.
  ASSERT_EQ(ApplyCgFilter(27, &nodes.input_node, nullptr, 0, 0, 8192, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(gErrorReport.last_number, kErrOutOfMemory);
  EXPECT_EQ(nodes.input->width, 8193);
  TakeReportedError();
  // Starting at column 1 gives 8192 columns, which is accepted from the same source: the limit
  // applies to the width of the result, not of the input.
  ASSERT_EQ(ApplyCgFilter(27, &nodes.input_node, nullptr, 1, 0, 8192, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(nodes.input->width, 8192);
}

TEST(CgFilters, AMissingTemporaryIsReportedAndChangesNothing) {
  const Picture in = Sample(7, 6, 3, 1);
  struct Case {
    uint8_t filter;
    uint32_t failing;  // which of the filter's own allocations fails
  } cases[] = {{2, 1}, {2, 2}, {4, 1}, {6, 1}, {21, 1}, {39, 1}, {39, 2}};
  for (const Case& c : cases)
    for (Target target : {Target::kInput, Target::kSecond}) {
      FilterNodes nodes(target);
      SetPicture(nodes.input, in);
      if (nodes.second) SetPicture(nodes.second, Sample(2, 2, 1, 0));
      // Recorded before the failure is armed, to compare with after the refused call.
      const Picture second_before = nodes.second ? GetPicture(nodes.second) : Picture{};
      // A size of its own makes the swirl build its distance map again.
      const int32_t x1 = c.filter == 39 ? 6 - int32_t(c.failing) : 6;
      FailAllocationAfter(c.failing);
      const int32_t result = ApplyCgFilter(c.filter, &nodes.input_node, nodes.SecondNode(target), 0,
                                           0, x1, 5, 3, 0, target == Target::kInput ? 0 : 1, 0);
      // Switched off again before the checks, so that the failure hits nothing but the filter.
      FailAllocationAfter(0);
      EXPECT_EQ(result, -1) << int(c.filter) << " allocation " << c.failing;
      EXPECT_EQ(gErrorReport.last_number, kErrFileNoMemory);
      EXPECT_EQ(GetPicture(nodes.input), in);
      if (nodes.second) EXPECT_EQ(GetPicture(nodes.second), second_before);
      TakeReportedError();
    }
}

#ifndef _WIN32
// The test pictures the JPEG library ships, through every rectangle filter, whole and in part.
TEST(CgFilters, RealPicturesMatchTheReferences) {
  const std::string folder = test::LibjpegSource() + "/testimages/";
  int pictures = 0;
  for (const char* name : {"testorig.jpg", "testimgint.jpg"}) {
    std::vector<uint8_t> file;
    if (ReadWholeFile(folder + name, &file) != 0) continue;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> words;
    ASSERT_TRUE(test::ReferenceJpegPixels(file, &width, &height, &words)) << name;
    Picture in{int32_t(width), int32_t(height), std::vector<uint8_t>(words.size() * 4), 0};
    // The decoded 32-bit pixels are copied as bytes, which gives the channel order that Picture
    // uses.
    std::memcpy(in.pixels.data(), words.data(), in.pixels.size());
    ++pictures;
    const Rect whole{0, 0, in.width - 1, in.height - 1}, part{17, 9, in.width - 30, in.height - 21};
    for (uint8_t filter : kRectangleFilters)
      for (const Rect& r : {whole, part}) {
        // A tint for filter 12, 123.4 degrees for the swirl, a level above the neutral 128 for
        // brightness and saturation, and 8 for the others, which is a radius, a block size, an
        // amplitude or four rounds of the shuffle.
        const int32_t p1 = filter == 12                  ? 0x30A0F0
                           : filter == 39                ? 1234
                           : filter == 1 || filter == 29 ? 200
                                                         : 8;
        // Needed inside the loop, since Reference is called again for each rectangle and the
        // shuffle moves the state on.
        ReferenceRandState = 77;
        Picture want = Reference(filter, in, r, p1, 21);
        want.has_alpha = 0;
        EXPECT_EQ(RunFilter(filter, in, r, p1, 21, Target::kSecond).target, want)
            << name << " filter " << int(filter);
      }
  }
  if (pictures == 0) GTEST_SKIP() << "no libjpeg-turbo test pictures in " << folder;
}
#endif

// The swirl keeps its distance map while the size stays: a second swirl of that size asks for its
// angle tables only.
TEST(CgFilters, TheSwirlKeepsItsDistanceMapForTheSameSize) {
  const Picture in = Sample(13, 11, 4, 1);
  // The order matters: the run without a failure builds the map for 13 x 11, and the next one
  // succeeds only if it makes fewer than two allocations.
  for (uint32_t failing : {0u, 2u}) {
    FilterNodes nodes(Target::kSecond);
    SetPicture(nodes.input, in);
    FailAllocationAfter(failing);
    const int32_t result =
        ApplyCgFilter(39, &nodes.input_node, &nodes.second_node, 0, 0, 12, 10, 450, 0, 1, 0);
    FailAllocationAfter(0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetPicture(nodes.second), ReferenceSwirl(in, {0, 0, 12, 10}, 450));
  }
  EXPECT_EQ(TakeReportedError(), "");
}

// Waves and swirl truncate sines, cosines and distances: this checksum is the same natively and
// under Wine only when both builds compute them alike.
TEST(CgFilters, WavesAndSwirlGiveTheSamePixelsOnEveryBuild) {
  const Picture in = Sample(61, 47, 21, 1);
  uint32_t sum = 0;
  auto add = [&sum](const Picture& p) {
    // Multiplying before each byte makes the sum depend on the order of the bytes as well as their
    // values; it wraps modulo 2^32.
    for (uint8_t byte : p.pixels) sum = sum * 31 + byte;
  };
  for (uint8_t filter : {21, 22, 23})
    add(RunFilter(filter, in, {0, 0, 60, 46}, 9, 33, Target::kSecond).target);
  for (int32_t angle : {900, -1800, 7200})
    add(RunFilter(39, in, {0, 0, 60, 46}, angle, 0, Target::kSecond).target);
  // Belongs to exactly this sample, these filters, values and their order, so a change to one of
  // them calls for a new number.
  EXPECT_EQ(sum, 2819697450u);
}

}  // namespace
}  // namespace qv
