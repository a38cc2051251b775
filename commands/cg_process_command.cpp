#include "commands/cg_process_command.h"

#include <array>
#include <string>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/sjis_text.h"
#include "foundation/system_objects.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/picture/cg_effects.h"
#include "graphics/picture/cg_filters.h"
#include "graphics/picture/cg_scaling.h"
#include "render/d3d_layers.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/command_table.h"
#include "script/expr_eval.h"
#include "text/fonts.h"
#include "text/glyph_draw.h"

namespace qv {

namespace {

constexpr uint8_t kCode = kCmdCodeCgProcess;
constexpr int32_t kMaxScaledPixels = 8192;

bool Given(uint32_t id) { return ArgById(id) != nullptr; }

bool AnyGiven(std::initializer_list<uint32_t> ids) {
  for (uint32_t id : ids) {
    if (Given(id)) return true;
  }
  return false;
}

// A value the script gave, cut to the 32 bits the operations take (wrapping, as the engine always
// has: an out-of-range value is the operation's to refuse, never undefined arithmetic here).
int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

int32_t IntArg(uint32_t id, int64_t absent) {
  const BoundArg* arg = ArgById(id);
  return Low32(arg ? arg->value : absent);
}

// A raw expression argument, evaluated as an integer of its evaluator type; 0 when absent.
int64_t RawIntArg(uint32_t id) {
  const BoundArg* arg = ArgById(id);
  if (!arg || !arg->raw) return 0;
  return ExprEvalIntOfType(static_cast<uint8_t>(arg->evaluator_type), arg->raw, arg->length);
}

int32_t Clamp32(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

// The object's name: the name argument's text, with a full stop and the number argument when
// that is given too.
std::string ObjectName(uint32_t name_id, uint32_t number_id, bool number_alone) {
  const BoundArg* name = ArgById(name_id);
  const BoundArg* number = ArgById(number_id);
  std::string text = name ? name->text : std::string();
  if (number && (name || number_alone)) text += "." + std::to_string(number->value);
  return text;
}

void ReportNamed(uint32_t error, uint32_t id) {
  ReportScriptErrorF(error, true, {CommandName(kCode), ArgName(kCode, id)});
}

// p1's checks compare its low 32 bits as an unsigned number, so a negative p1 fails them.
bool P1Within(int64_t p1, uint32_t bound) {
  if (static_cast<uint32_t>(p1) <= bound) return true;
  ReportScriptErrorF(kErrArgOutOfRange, true,
                     {CommandName(kCode), ArgName(kCode, kCgProcessP1), p1, 0, int64_t{bound}});
  return false;
}

bool RectangleGiven() { return AnyGiven({kCgProcessX0, kCgProcessY0, kCgProcessX1, kCgProcessY1}); }

// The folder's own picture is brought up to date before an operation reads it.
void ComposeFolderPicture(ObjectNode* node, ImagePayload* image) {
  image->full_dirty = 1;
  image->has_dirty = 1;
  image->dirty_left = 0;
  image->dirty_top = 0;
  image->dirty_right = int64_t{image->width} - 1;
  image->dirty_bottom = int64_t{image->height} - 1;
  CommitLayerChangesFrom(gObjects.layers.root.first_child);
  ComposeLayerSubtree(node, 1);
}

// Finds or makes source object `index` (1..3). Null after an error was reported.
ObjectNode* ResolveSource(int index) {
  const std::string name =
      ObjectName(kCgProcessName + index, kCgProcessNumber + index, /*number_alone=*/false);
  std::string path;
  const int resolved = ResolveObjectPath(&path, name, gObjects.layers.current_folder, false);
  if (resolved < 0) return nullptr;
  if (resolved == 1) {
    ReportScriptErrorF(kErrSourceIsFolder, true, {CommandName(kCode), path.c_str()});
    return nullptr;
  }
  ObjectNode* node = FindObjectByPath(&gObjects.layers.root, path, FindMode::kObject);
  if (StopRequested()) return nullptr;  // a folder on the way is missing
  if (!node) {
    node = CreateObjectNode(&gObjects.layers.root, path, false, 1);
    if (!node) return nullptr;
  }
  // A new object (or one another command left without a picture) gets a fresh empty picture.
  if (!PayloadOf(node) && !NewImagePayload(node)) return nullptr;
  MarkLayerDirty(node);
  return node;
}

struct Call {
  ObjectNode* t = nullptr;
  ObjectNode* s[4] = {};  // s[1..3]
  uint8_t n = 0;
  int64_t p1 = 0, p2 = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
  int32_t w100 = 0, h100 = 0;
};

int8_t Result(int32_t operation_result) { return operation_result == 0 ? 0 : -1; }

// Filters always get each bound inside the picture: a filter given together with a blit or resize
// id would otherwise receive that operation's unclamped rectangle and read outside the picture.
int8_t Filter(const Call& c, uint8_t filter, uint8_t fill_mode = 0) {
  const ImagePayload* image = PayloadOf(c.t);
  const int32_t right = image->width - 1;
  const int32_t bottom = image->height - 1;
  return Result(ApplyCgFilter(filter, c.t, c.s[1], Clamp32(c.x0, 0, right),
                              Clamp32(c.y0, 0, bottom), Clamp32(c.x1, 0, right),
                              Clamp32(c.y1, 0, bottom), Low32(c.p1), Low32(c.p2), c.n, fill_mode));
}

// A scaling's new size must be 1..8192 whole pixels each way; the width is checked first.
int8_t Scale(const Call& c, uint8_t mode) {
  const int32_t width = c.w100 / 100;
  const int32_t height = c.h100 / 100;
  if (width < 1 || width > kMaxScaledPixels) {
    const BoundArg* arg = ArgById(kCgProcessWidth);
    ReportScriptErrorF(kErrArgOutOfRange, true,
                       {CommandName(kCode), ArgName(kCode, kCgProcessWidth), arg ? arg->value : 0,
                        1, kMaxScaledPixels});
    return -1;
  }
  if (height < 1 || height > kMaxScaledPixels) {
    const BoundArg* arg = ArgById(kCgProcessHeight);
    ReportScriptErrorF(kErrArgOutOfRange, true,
                       {CommandName(kCode), ArgName(kCode, kCgProcessHeight), arg ? arg->value : 0,
                        1, kMaxScaledPixels});
    return -1;
  }
  return Result(ScaleCgToLayer(c.t, c.s[1], c.sx0, c.sy0, c.sx1, c.sy1, c.w100, c.h100, c.n, mode));
}

uint8_t ValuePlus(uint32_t id, int base) {
  return static_cast<uint8_t>(base + static_cast<uint8_t>(ArgById(id)->value));
}

// The first chain: scalings, the rotation and the filters. True when one of its ids was given;
// *result is then what the command returns.
bool RunFirstChain(const Call& c, int8_t* result) {
  struct FilterRow {
    uint32_t id;
    uint8_t filter;
    int64_t bound;     // p1's upper bound; -1 for none
    uint32_t refused;  // error when a rectangle is given as well; 0 for none
  };
  if (Given(kCgProcessScaleNearest)) {
    *result = Scale(c, kScaleNearest);
    return true;
  }
  static constexpr struct {
    uint32_t id;
    int base;
  } kScaleModes[] = {{kCgProcessScaleFiltered, 20},
                     {kCgProcessScaleBicubic, 30},
                     {kCgProcessScaleSupersampled, 40},
                     {kCgProcessScaleLanczos, 50}};
  for (const auto& row : kScaleModes) {
    if (Given(row.id)) {
      *result = Scale(c, ValuePlus(row.id, row.base));
      return true;
    }
  }
  if (Given(kCgProcessRotate)) {
    if (RectangleGiven()) {
      ReportNamed(kErrRotateWithRectangle, kCgProcessRotate);
      *result = -1;
      return true;
    }
    *result = Result(RotateCg(c.t, c.s[1], c.x0, c.y0, c.x1, c.y1, Low32(c.p1), c.n,
                              ValuePlus(kCgProcessRotate, 10)));
    return true;
  }
  static constexpr FilterRow kFilters[] = {
      {kCgProcessSaturation, kFilterSaturation, 256, 0},
      {kCgProcessColourBalance, kFilterColourBalance, 0xFFFFFF, 0},
      {kCgProcessSepia, kFilterSepia, 0xFFFFFF, 0},
      {kCgProcessBrightness, kFilterBrightness, 256, 0},
      {kCgProcessThreshold, kFilterThreshold, 256, 0},
      {kCgProcessFlip, kFilterFlip, 1, 0},
      {kCgProcessMirror, kFilterMirror, 1, 0},
      {kCgProcessMosaic, kFilterMosaic, 256, kErrMosaicWithRectangle},
      {kCgProcessBlur, kFilterBlur, 256, 0},
      {kCgProcessBlurRows, kFilterBlurRows, 256, 0},
      {kCgProcessBlurColumns, kFilterBlurColumns, 256, 0},
      {kCgProcessShadow, kFilterShadow, 256, 0},
      {kCgProcessShadowOrBlur, kFilterShadowOrBlur, 256, 0},
      {kCgProcessBlurRunning, kFilterBlurRunning, 256, 0},
      {kCgProcessShuffle, kFilterBlockShuffle, 256, kErrShuffleWithRectangle},
      {kCgProcessWaveRows, kFilterWaveRows, -1, 0},
      {kCgProcessWaveColumns, kFilterWaveColumns, -1, 0},
      {kCgProcessWave, kFilterWaveBoth, -1, 0},
      {kCgProcessSwirl, kFilterSwirl, -1, 0},
      {kCgProcessNegative, kFilterNegative, 1, 0},
  };
  for (const FilterRow& row : kFilters) {
    if (!Given(row.id)) continue;
    if (row.bound >= 0 && !P1Within(c.p1, static_cast<uint32_t>(row.bound))) {
      *result = -1;
    } else if (row.refused != 0 && RectangleGiven()) {
      ReportNamed(row.refused, row.id);
      *result = -1;
    } else {
      *result = Filter(c, row.filter);
    }
    return true;
  }
  static constexpr struct {
    uint32_t id;
    uint8_t fill_mode;
  } kFills[] = {{kCgProcessFill, 1}, {kCgProcessFillAlpha, 2}, {kCgProcessFillArgb, 3}};
  for (const auto& row : kFills) {
    if (Given(row.id)) {
      *result = Filter(c, kFilterFill, row.fill_mode);
      return true;
    }
  }
  return false;
}

// Draws the text of id 11 at (x0, y0) in the current font slot's style, p1 as the edge value.
int8_t DrawText(const Call& c) {
  const BoundArg* text = ArgById(kCgProcessText);
  if (!text) return -1;
  const FontSlot& slot = FontSlotAt(CurrentFontSlotIndex());
  const GlyphStyle style{.colour = slot.colour,
                         .second_colour = slot.second_colour,
                         .gradient_mode = slot.gradient_mode,
                         .rotation = slot.rotation,
                         .size = slot.size,
                         .line_height = slot.line_height,
                         .bold = slot.bold,
                         .antialias = slot.antialias,
                         .blend = slot.blend};
  const std::string& bytes = text->text;
  int64_t x = c.x0;
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\0';) {
    const size_t length = SjisCharLength(bytes, i);
    char character[3] = {bytes[i], length == 2 ? bytes[i + 1] : '\0', '\0'};
    const int32_t advance =
        DrawGlyph(character, style, static_cast<uint32_t>(c.p1), Low32(x), c.y0, c.t);
    x += advance;
    i += length;
  }
  // The glyphs changed the picture's pixels: a picture on screen shows them at the next frame.
  if (!bytes.empty() && bytes[0] != '\0') MarkLayerDirty(c.t);
  return 0;
}

bool NeedsSource(const Call& c, uint32_t error, uint32_t id) {
  if (c.n >= 1) return true;
  ReportNamed(error, id);
  return false;
}

// The second chain: blits, wipes, copies, trim, resize, exchange and the Direct3D pair. True when
// one of its ids was given.
bool RunSecondChain(const Call& c, int8_t* result) {
  *result = -1;
  const uint8_t low_byte = static_cast<uint8_t>(c.p1);
  if (Given(kCgProcessBlit)) {
    if (NeedsSource(c, kErrBlitWithoutSource, kCgProcessBlit))
      *result = Result(BlitCg(c.t, c.s[1], c.x0, c.y0, c.x1, c.y1, c.n));
  } else if (Given(kCgProcessBlitBlend)) {
    if (NeedsSource(c, kErrBlitWithoutSource, kCgProcessBlitBlend))
      *result = Result(BlitCgBlend(c.t, c.s[1], c.x0, c.y0, c.x1, c.y1, c.n));
  } else if (Given(kCgProcessMix)) {
    if (NeedsSource(c, kErrBlitWithoutSource, kCgProcessMix))
      *result = Result(BlitCgMasked(c.t, c.s[1], c.s[2], c.x0, c.y0, c.x1, c.y1, Low32(c.p1), c.n));
  } else if (Given(kCgProcessWipe)) {
    if (NeedsSource(c, kErrBlitWithoutSource, kCgProcessWipe))
      *result = Result(RuleTransitionCg(c.t, c.s[1], c.s[2], c.s[3], c.x0, c.y0, c.x1, c.y1,
                                        Low32(c.p1), Low32(c.p2), c.n));
  } else if (Given(kCgProcessDiff)) {
    if (NeedsSource(c, kErrBlitWithoutSource, kCgProcessDiff))
      *result = Result(CopyCgDiff(c.t, c.s[1], c.x0, c.y0, c.x1, c.y1, low_byte, c.n));
  } else if (Given(kCgProcessSame)) {
    if (NeedsSource(c, kErrBlitWithoutSource, kCgProcessSame))
      *result = Result(CopyCgDiff2(c.t, c.s[1], c.x0, c.y0, c.x1, c.y1, low_byte, c.n));
  } else if (Given(kCgProcessTrim)) {
    if (P1Within(c.p1, 15)) *result = Result(TrimCg(c.t, c.s[1], c.n, low_byte));
  } else if (Given(kCgProcessResize)) {
    *result = Result(ResizeCg(c.t, c.s[1], c.n, c.x0, c.x1, c.y0, c.y1));
  } else if (Given(kCgProcessCopy)) {
    if (NeedsSource(c, kErrCopyWithoutSource, kCgProcessCopy)) *result = Filter(c, kFilterCopy);
  } else if (Given(kCgProcessMove)) {
    if (NeedsSource(c, kErrCopyWithoutSource, kCgProcessMove))
      *result = Filter(c, kFilterCopyMoveEmote);
  } else if (Given(kCgProcessSwap) || Given(kCgProcessSwapAll)) {
    const uint32_t id = Given(kCgProcessSwap) ? kCgProcessSwap : kCgProcessSwapAll;
    if (RectangleGiven()) {
      ReportNamed(kErrSwapWithRectangle, id);
    } else if (NeedsSource(c, kErrSwapWithoutSource, id)) {
      *result = Result(SwapLayers(c.t, c.s[1], id == kCgProcessSwap ? 1 : 2));
    }
  } else if (Given(kCgProcessPasteD3D)) {
    PasteSpriteD3D(c.t, c.s[1]);
    D3DRedrawRequest = 1;
    *result = 0;
  } else if (Given(kCgProcessCaptureD3D)) {
    CaptureScreenD3D(c.t, c.s[1]);
    *result = 0;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int8_t CmdCgProcess() {
  if (BindCommandArgs(kCode) != 0) return -1;

  Call c;
  std::string path;
  const int resolved = ResolveObjectPath(&path, ObjectName(kCgProcessName, kCgProcessNumber, true),
                                         gObjects.layers.current_folder, false);
  if (resolved < 0) return -1;
  c.t = FindObjectByPath(&gObjects.layers.root, path,
                         resolved == 1 ? FindMode::kFolder : FindMode::kObject);
  if (StopRequested()) return -1;  // a folder on the way is missing
  ImagePayload* image = PayloadOf(c.t);
  if (!image) return 0;  // nothing to work on is no error
  if (resolved == 1) ComposeFolderPicture(c.t, image);

  if (Given(kCgProcessSource3)) {
    c.n = 3;
  } else if (Given(kCgProcessSource2)) {
    c.n = 2;
  } else if (Given(kCgProcessSource1)) {
    c.n = 1;
  }
  for (int i = 1; i <= c.n; ++i) {
    c.s[i] = ResolveSource(i);
    if (!c.s[i]) return -1;
  }

  c.p1 = RawIntArg(kCgProcessP1);
  c.p2 = RawIntArg(kCgProcessP2);

  // The rectangle defaults to the whole picture. The operations that take it as a position, a
  // margin or a geometry of their own (the scalings, the rotation, the blits, copies and resize)
  // see it as given; the others get each bound clamped into the picture.
  const int32_t w = image->width;
  const int32_t h = image->height;
  c.x0 = IntArg(kCgProcessX0, 0);
  c.y0 = IntArg(kCgProcessY0, 0);
  c.x1 = IntArg(kCgProcessX1, int64_t{w} - 1);
  c.y1 = IntArg(kCgProcessY1, int64_t{h} - 1);
  const bool keeps_rectangle = AnyGiven(
      {kCgProcessScaleNearest, kCgProcessScaleFiltered, kCgProcessScaleBicubic,
       kCgProcessScaleSupersampled, kCgProcessScaleLanczos, kCgProcessBlit, kCgProcessBlitBlend,
       kCgProcessMix, kCgProcessWipe, kCgProcessDiff, kCgProcessSame, kCgProcessResize});
  if (!keeps_rectangle) {
    if (Given(kCgProcessX0)) c.x0 = Clamp32(c.x0, 0, w - 1);
    if (Given(kCgProcessY0)) c.y0 = Clamp32(c.y0, 0, h - 1);
    if (Given(kCgProcessX1)) c.x1 = Clamp32(c.x1, 0, w - 1);
    if (Given(kCgProcessY1)) c.y1 = Clamp32(c.y1, 0, h - 1);
  }

  // The scalings' geometry in hundredths of a pixel.
  c.sx0 = IntArg(kCgProcessSourceX0, int64_t{100} * c.x0);
  c.sy0 = IntArg(kCgProcessSourceY0, int64_t{100} * c.y0);
  c.sx1 = IntArg(kCgProcessSourceX1, int64_t{100} * c.x1);
  c.sy1 = IntArg(kCgProcessSourceY1, int64_t{100} * c.y1);
  const BoundArg* width = ArgById(kCgProcessWidth);
  const BoundArg* height = ArgById(kCgProcessHeight);
  c.w100 = IntArg(kCgProcessWidth100, width ? int64_t{100} * width->value : 0);
  c.h100 = IntArg(kCgProcessHeight100, height ? int64_t{100} * height->value : 0);
  if (!keeps_rectangle) {
    const int32_t right = Low32(int64_t{100} * w - 100);
    const int32_t bottom = Low32(int64_t{100} * h - 100);
    if (Given(kCgProcessSourceX0)) c.sx0 = Clamp32(c.sx0, 0, right);
    if (Given(kCgProcessSourceY0)) c.sy0 = Clamp32(c.sy0, 0, bottom);
    if (Given(kCgProcessSourceX1)) c.sx1 = Clamp32(c.sx1, 0, right);
    if (Given(kCgProcessSourceY1)) c.sy1 = Clamp32(c.sy1, 0, bottom);
  }

  int8_t result = 0;
  if (RunFirstChain(c, &result)) return result;

  if (const BoundArg* slot = ArgById(kCgProcessFontSlot)) {
    if (slot->value < 0 || slot->value >= kFontSlotCount) {
      ReportScriptErrorF(kErrArgOutOfRange, true,
                         {CommandName(kCode), ArgName(kCode, kCgProcessFontSlot), slot->value, 0,
                          kFontSlotCount - 1});
      return -1;
    }
    SetCurrentFontSlot(static_cast<int>(slot->value));
  }
  if (Given(kCgProcessDrawText) && DrawText(c) != 0) return -1;

  if (RunSecondChain(c, &result)) return result;
  SetCurrentFontSlot(0);
  return 0;
}

}  // namespace qv
