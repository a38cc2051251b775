// The GIF reader: the block loop over the file image, the variable-width LZW of the image data,
// interlaced row order, and the drawing of the first frame.
//
// LZW here: codes of minimum + 1 up to 12 bits, least significant bit first, in data sub-blocks
// of up to 255 bytes; a clear code and an end code above the plain indices; a 4096-entry string
// table of prefix code, last index and length. A string that fits its row is written in place
// from its end; one that runs over the row's end is unwound onto a stack, and what is left there
// starts the next row. The table is frozen once full: an encoder may go on with 12-bit codes
// without a clear code, and later codes then add no entries.
#include "graphics/codecs/gif_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/byte_reader.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "graphics/codecs/gif_frames.h"
#include "graphics/kernels/row_ops.h"

namespace qv {

GifDecoderState gGifDecoder;

void ResetGifDecoder() { gGifDecoder = GifDecoderState(); }

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kCommentLabel = 0xFE;
constexpr uint8_t kPlainTextLabel = 0x01;
constexpr uint8_t kApplicationLabel = 0xFF;

constexpr uint32_t kLzwTableSize = 4096;
constexpr uint32_t kMaxCodeWidth = 12;
// A larger minimum would make the clear code or the first code width leave the 12-bit table.
constexpr uint32_t kMaxMinimumCodeSize = 11;
// An empty prefix entry, and "no previous code".
constexpr uint16_t kNoCode = 4098;
// The code counter runs two ahead of the next table entry; past this the table is full and
// counting on would change nothing.
constexpr uint32_t kCounterLimit = kLzwTableSize + 2;
// One string of the full table, the repeated first index of a code not yet in the table, and
// the plain index that ends a string.
constexpr size_t kStackSize = kLzwTableSize + 2;

struct GifControl {
  uint32_t disposal = 0;
  uint32_t transparent = 0;
  uint32_t delay = 0;
  uint32_t transparent_index = 0;
  uint32_t loop_count = 1;
};

struct GifLzw {
  ByteReader* in;
  uint32_t block_left;  // bytes of the current data sub-block not read yet
  bool data_ended;      // the zero-length sub-block (or the file's end) was reached
  bool exhausted;       // the data has ended and no bit of it is left
  uint32_t bits;
  uint32_t bit_count;
  uint32_t clear;
  uint32_t end;
  uint32_t first_width;
  uint32_t counter;
  uint32_t width;
  uint32_t max;
  uint32_t previous;
  uint32_t depth;
  uint32_t damaged_rows;
  uint8_t stack[kStackSize];
  // One entry more than the codes: kNoCode, whose prefix is kNoCode, so a damaged chain that
  // reaches it stays inside the table until its length runs out.
  uint8_t suffix[kNoCode + 1];
  uint16_t prefix[kNoCode + 1];
  uint16_t length[kNoCode + 1];  // of each code's string
};

void ResetLzwTable(GifLzw* s) {
  std::fill(std::begin(s->prefix), std::end(s->prefix), kNoCode);
  s->counter = s->clear + 2;
  s->width = s->first_width;
  s->max = 1u << s->width;
  s->previous = kNoCode;
}

void StartLzw(GifLzw* s, ByteReader* in, uint32_t minimum_code_size) {
  s->in = in;
  s->block_left = 0;
  s->data_ended = false;
  s->exhausted = false;
  s->bits = 0;
  s->bit_count = 0;
  s->clear = 1u << minimum_code_size;
  s->end = s->clear + 1;
  s->first_width = minimum_code_size + 1;
  s->depth = 0;
  for (uint32_t i = 0; i < s->clear; ++i) s->length[i] = 1;
  ResetLzwTable(s);
}

// The next byte of the image data; the zero-length sub-block (also read at the file's end) ends
// the data.
uint8_t NextDataByte(GifLzw* s) {
  if (s->data_ended) return 0;
  if (s->block_left == 0) {
    s->block_left = s->in->U8();
    if (s->block_left == 0) {
      s->data_ended = true;
      return 0;
    }
  }
  --s->block_left;
  return s->in->U8();
}

// Skips the sub-blocks up to and with the zero-length one.
void SkipSubBlocks(ByteReader* in) {
  while (uint8_t length = in->U8()) in->Skip(length);
}

// Skips what is left of the image data.
void SkipImageData(GifLzw* s) {
  if (s->data_ended) return;
  s->in->Skip(s->block_left);
  SkipSubBlocks(s->in);
  s->data_ended = true;
}

// The next code, or kNoCode once the data has ended with no bit of it left (every code from then
// on would be 0). A code that the end of the data cuts short has zero bits in its place.
uint32_t ReadCode(GifLzw* s) {
  while (s->bit_count < s->width) {
    uint32_t byte = NextDataByte(s);
    if (s->data_ended) {
      if (s->bit_count == 0) return kNoCode;
      s->bit_count = s->width;
      break;
    }
    s->bits |= byte << s->bit_count;
    s->bit_count += 8;
  }
  uint32_t code = s->bits & ((1u << s->width) - 1);
  s->bits >>= s->width;
  s->bit_count -= s->width;
  if (s->data_ended) s->bit_count = s->bits = 0;
  if (s->counter < kCounterLimit && ++s->counter > s->max && s->width < kMaxCodeWidth) {
    s->max <<= 1;
    ++s->width;
  }
  return code;
}

// Writes the string of code, whose length is known, backwards from out + length and returns its
// first index; kNoCode when the chain does not have that length (damaged data).
uint32_t WriteString(const GifLzw* s, uint32_t code, uint8_t* out, uint32_t length) {
  uint8_t* end = out + length - 1;
  while (code > s->clear && end > out) {
    *end-- = s->suffix[code];
    code = s->prefix[code];
  }
  *end = static_cast<uint8_t>(code);
  return end == out && code <= s->clear ? code : kNoCode;
}

// Pushes the string of code onto the stack, with its first index repeated below it when the
// code was the entry not yet made. False when the chain is damaged.
bool StackString(GifLzw* s, uint32_t code, bool unmade, uint32_t* first) {
  s->depth = unmade ? 1 : 0;
  while (code > s->clear) {
    // An undefined link, or a chain that would overfill the stack, is damaged data.
    if (code >= kLzwTableSize || s->depth >= kStackSize - 1) return false;
    s->stack[s->depth++] = s->suffix[code];
    code = s->prefix[code];
  }
  s->stack[s->depth++] = static_cast<uint8_t>(code);
  if (unmade) s->stack[0] = static_cast<uint8_t>(code);
  *first = code;
  return true;
}

// Decodes count indices into row. A row that damaged data stops keeps the bytes it has.
void DecodeRow(GifLzw* s, uint8_t* row, uint32_t count) {
  uint32_t written = 0;
  while (s->depth > 0 && written < count) row[written++] = s->stack[--s->depth];
  while (written < count) {
    if (s->exhausted) return;
    uint32_t code = ReadCode(s);
    if (code == kNoCode) {
      s->exhausted = true;
      return;
    }
    if (code == s->end) {
      // Some encoders end the data one index early; the row is taken as complete.
      if (count - written != 1) ++s->damaged_rows;
      return;
    }
    if (code == s->clear) {
      ResetLzwTable(s);
      continue;
    }
    uint32_t first;
    if (code < s->clear) {
      row[written++] = static_cast<uint8_t>(code);
      first = code;
    } else {
      uint32_t walk = code;
      bool unmade = s->prefix[code] == kNoCode;
      if (unmade) {
        // Only the entry being made may be used before it exists: the previous string followed
        // by its own first index.
        if (code != s->counter - 2 || s->previous == kNoCode) {
          ++s->damaged_rows;
          return;
        }
        walk = s->previous;
      }
      uint32_t length = s->length[walk] + (unmade ? 1 : 0);
      if (length <= count - written) {
        first = WriteString(s, walk, row + written, s->length[walk]);
        if (first > s->clear) {
          ++s->damaged_rows;
          return;
        }
        if (unmade) row[written + length - 1] = static_cast<uint8_t>(first);
        written += length;
      } else {
        // The string runs over the row's end: the rest waits on the stack for the next row.
        if (!StackString(s, walk, unmade, &first)) {
          ++s->damaged_rows;
          return;
        }
        while (s->depth > 0 && written < count) row[written++] = s->stack[--s->depth];
      }
    }
    if (s->previous != kNoCode && s->counter - 2 < kLzwTableSize) {
      s->prefix[s->counter - 2] = static_cast<uint16_t>(s->previous);
      s->suffix[s->counter - 2] = static_cast<uint8_t>(first);
      s->length[s->counter - 2] = static_cast<uint16_t>(s->length[s->previous] + 1);
    }
    s->previous = code;
  }
}

void ReadColourTable(ByteReader* in, uint8_t packed, uint8_t* colours) {
  size_t entries = size_t{2} << (packed & 7);
  for (size_t i = 0; i < entries * 3; ++i) colours[i] = in->U8();
}

// An extension: a first block (holding the fields of the graphic control and looping
// extensions; a comment's text starts in it) and the sub-blocks after it, skipped up to the
// zero-length one whatever their number. A zero-length first block ends the extension. False for
// a label this reader does not know.
bool ReadExtension(ByteReader* in, GifControl* control) {
  uint8_t label = in->U8();
  if (label != kGraphicControlLabel && label != kCommentLabel && label != kPlainTextLabel &&
      label != kApplicationLabel)
    return false;
  uint32_t size = in->U8();
  if (size == 0) return true;
  const uint8_t* block = in->data + in->pos;
  if (label == kGraphicControlLabel && size >= 4 && in->Left() >= size) {
    control->disposal = (block[0] >> 2) & 7;
    control->transparent = block[0] & 1;
    control->delay = LoadU16(block + 1);
    control->transparent_index = block[3];
  }
  in->Skip(size);
  if (label == kApplicationLabel && size == 11) {
    // The looping extension: a 3-byte sub-block of an id byte and the loop count.
    uint32_t length = in->U8();
    if (length == 0) return true;
    if (length == 3 && in->Left() >= 3) control->loop_count = LoadU16(in->data + in->pos + 1);
    in->Skip(length);
  }
  SkipSubBlocks(in);
  return true;
}

int PictureSizeError(const char* file_name) {
  ReportScriptErrorF(kErrPictureSize, true, {file_name});
  return -1;
}

bool SizeInRange(uint32_t width, uint32_t height) {
  return width <= uint32_t{kMaxImageWidth} && height <= uint32_t{kMaxImageHeight} &&
         size_t{width} * height <= kMaxDecodedPixels;
}

struct GifDecode {
  ByteReader in;
  GifFrameTable* table = nullptr;
  GifLzw* lzw = nullptr;
  uint8_t colours[kGifColourEntries * 3] = {};
  GifControl control;
  size_t frames = 0;  // images read
  size_t kept = 0;    // leading frames kept
  size_t kept_bytes = 0;
  bool keeping = true;
};

// The frame record of image i, sized and headed, its indices zeroed; null when the frame is not
// kept. Sets *failed when its memory cannot be had.
GifFrame* StartFrame(GifDecode* d, uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                     bool* failed) {
  size_t bytes = GifFrameBytes(width, height);
  if (d->frames > 0 &&
      (d->frames >= kMaxGifFrames || d->kept_bytes + bytes > gGifDecoder.frame_bytes_budget))
    d->keeping = false;
  if (!d->keeping) return nullptr;
  void* record = ResizeMemory(d->table->frames[d->frames], bytes);
  if (!record) {
    *failed = true;
    return nullptr;
  }
  d->kept_bytes += bytes;
  d->kept = d->frames + 1;
  auto* frame = static_cast<GifFrame*>(record);
  d->table->frames[d->frames] = frame;
  std::memset(record, 0, bytes);
  frame->left = left;
  frame->top = top;
  frame->width = width;
  frame->height = height;
  frame->disposal = d->control.disposal;
  frame->transparent = d->control.transparent;
  frame->delay = d->control.delay;
  frame->transparent_index = d->control.transparent_index;
  frame->loop_count = d->control.loop_count;
  std::memcpy(frame->colours, d->colours, sizeof d->colours);
  return frame;
}

// An image: its descriptor, its local colour table, its data. -1 fails the load.
int ReadImage(GifDecode* d, const char* file_name) {
  ByteReader* in = &d->in;
  uint32_t left = in->U16();
  uint32_t top = in->U16();
  uint32_t width = in->U16();
  uint32_t height = in->U16();
  uint8_t packed = in->U8();
  if (packed & 0x80) ReadColourTable(in, packed, d->colours);
  if (!SizeInRange(width, height)) return PictureSizeError(file_name);
  bool failed = false;
  GifFrame* frame = StartFrame(d, left, top, width, height, &failed);
  if (failed) return -1;
  uint32_t minimum_code_size = in->U8();
  if (minimum_code_size > kMaxMinimumCodeSize) return -1;
  GifLzw* s = d->lzw;
  StartLzw(s, in, minimum_code_size);
  if (frame) {
    uint8_t* indices = frame->Indices();
    auto decode = [&](uint32_t y) { DecodeRow(s, indices + size_t{y} * width, width); };
    if (packed & 0x40) {
      // Interlaced: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
      static constexpr uint32_t kStart[] = {0, 4, 2, 1};
      static constexpr uint32_t kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (uint32_t y = kStart[pass]; y < height; y += kStep[pass]) decode(y);
    } else {
      for (uint32_t y = 0; y < height; ++y) decode(y);
    }
  }
  SkipImageData(s);
  ++d->frames;
  return 0;
}

// The first frame at its place on the logical screen, clipped to it; the rest of the screen is
// transparent.
void DrawFirstFrame(const GifFrame& frame, ImagePayload* payload) {
  size_t screen_width = static_cast<size_t>(payload->width);
  size_t screen_height = static_cast<size_t>(payload->height);
  RowZero(payload->pixels, screen_width * screen_height * 4);
  uint32_t palette[kGifColourEntries];
  for (size_t k = 0; k < kGifColourEntries; ++k) {
    const uint8_t* rgb = frame.colours + 3 * k;
    palette[k] = rgb[2] | rgb[1] << 8 | rgb[0] << 16 | 0xFF000000u;
  }
  if (frame.transparent) palette[frame.transparent_index & 0xFF] &= 0x00FFFFFFu;
  if (frame.left >= screen_width || frame.top >= screen_height) return;
  size_t columns = std::min<size_t>(frame.width, screen_width - frame.left);
  size_t rows = std::min<size_t>(frame.height, screen_height - frame.top);
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* indices = frame.Indices() + y * frame.width;
    uint8_t* out = payload->pixels + ((frame.top + y) * screen_width + frame.left) * 4;
    for (size_t x = 0; x < columns; ++x) std::memcpy(out + 4 * x, &palette[indices[x]], 4);
  }
}

int DecodeBlocks(GifDecode* d, const char* file_name) {
  for (;;) {
    uint8_t introducer = d->in.U8();
    if (introducer == kTrailer) return 0;
    if (introducer == kExtensionIntroducer) {
      if (!ReadExtension(&d->in, &d->control)) return -1;
    } else if (introducer == kImageSeparator) {
      if (ReadImage(d, file_name) != 0) return -1;
    } else {
      return -1;
    }
  }
}

}  // namespace

int DecodeGif(const uint8_t* data, size_t size, ImagePayload* payload, const char* file_name) {
  gGifDecoder.damaged_rows = 0;
  // The signature and version are not checked: the file type was known before.
  GifDecode d{ByteReader(data, size, 6)};
  uint32_t screen_width = d.in.U16();
  uint32_t screen_height = d.in.U16();
  uint8_t packed = d.in.U8();
  d.in.Skip(2);  // background colour and aspect ratio
  // A screen without rows or columns has no picture to show.
  if (screen_width == 0 || screen_height == 0 || !SizeInRange(screen_width, screen_height))
    return PictureSizeError(file_name);
  if (packed & 0x80) ReadColourTable(&d.in, packed, d.colours);

  if (!payload->gif_frames) payload->gif_frames = AllocRecord<GifFrameTable>();
  d.table = payload->gif_frames;
  d.lzw = AllocRecord<GifLzw>();
  if (!d.table || !d.lzw) {
    FreeMemory(d.lzw);
    return -1;
  }
  int result = DecodeBlocks(&d, file_name);
  gGifDecoder.damaged_rows = d.lzw->damaged_rows;
  FreeMemory(d.lzw);
  // Records of an earlier, longer file would read as frames of this one.
  FreeGifFramesFrom(payload, d.kept);
  if (result != 0 || d.frames == 0) return -1;

  if (SizeCgPicture(payload, static_cast<int32_t>(screen_width),
                    static_cast<int32_t>(screen_height), file_name) != 0)
    return -1;
  const GifFrame& first = *d.table->frames[0];
  DrawFirstFrame(first, payload);
  // What the first frame leaves uncovered is transparent, so the alpha bytes count then too.
  bool covers = first.left == 0 && first.top == 0 && first.width >= screen_width &&
                first.height >= screen_height;
  payload->has_alpha = first.transparent || !covers ? 1 : 0;
  return 0;
}

int LoadGif(FileLocator* locator, ImagePayload* payload, const std::string& file_name) {
  return DecodeLocatedFile(locator, payload, file_name, DecodeGif);
}

}  // namespace qv
