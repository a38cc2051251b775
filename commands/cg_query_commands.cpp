/*
 * Both commands bind their arguments first and then go through FindNamedCg, which turns a name and
 * an optional number into a node of the layer tree. Deletion marks the node's area dirty and then
 * releases either the single node or the folder's tree. The query tests a fixed list of argument
 * ids and answers for the first one given, leaving pixel and edge questions to the helpers above
 * it. The helpers read the layer tree and the window records without changing them, and an answer
 * leaves through the script variable named by the result argument.
 */
#include "commands/cg_query_commands.h"

#include <string>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/picture/cg_nodes.h"
#include "media/emote_state.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/command_table.h"
#include "script/variables.h"

namespace qv {

namespace {

// Resolves the name (and number) of ids 0 and 1 and finds the node as a folder or an object.
// false after a reported error; *node is null when nothing is there.
bool FindNamedCg(uint32_t name_id, uint32_t number_id, ObjectNode** node, bool* folder) {
  const BoundArg* name = ArgById(name_id);
  const BoundArg* number = ArgById(number_id);
  std::string text = name ? name->text : std::string();
  // The number becomes the last part of the path: the name "face" with number 3 is looked up as
  // "face.3".
  if (number) text += "." + std::to_string(number->value);
  std::string path;
  const int resolved = ResolveObjectPath(&path, text, gObjects.layers.current_folder, false);
  // On this return neither *node nor *folder has been written, so a caller may use them only after
  // true.
  if (resolved < 0) return false;
  *folder = resolved == 1;
  *node = FindObjectByPath(&gObjects.layers.root, path,
                           *folder ? FindMode::kFolder : FindMode::kObject);
  return !StopRequested();  // a folder on the way is missing
}

// The caller must know that the picture has pixels and that the point lies inside it. Four bytes
// are joined with blue lowest and alpha highest: the bytes 10 20 30 FF (hexadecimal) give
// 0xFF302010.
uint32_t PixelAt(const ImagePayload& image, int64_t x, int64_t y) {
  const uint8_t* p = image.pixels + (static_cast<size_t>(y) * image.width + x) * 4;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Null pixels count as outside, so a picture without a buffer gets the same answer as a point
// beyond its edge.
bool Inside(const ImagePayload& image, int64_t x, int64_t y) {
  return image.pixels && x >= 0 && y >= 0 && x < image.width && y < image.height;
}

// Which of the window-point answers is asked.
enum class PointAnswer { kColour, kAlpha, kArgb };

// The picture's pixel under a point of window `window_id` (the cursor unless ids 31 and 32 say
// otherwise), or -1 outside the window's client area or the picture.
int64_t WindowPointAnswer(ObjectNode* node, const ImagePayload& image, uint32_t selector,
                          PointAnswer answer) {
  const int64_t value = ArgById(selector)->value;
  // The selecting argument's own value is the window number. It is clamped to 0..3 before it is
  // used as an index: 7 asks window 3 and -2 asks window 0.
  const int window = static_cast<int>(value < 0 ? 0 : (value > 3 ? 3 : value));
  const WindowRecord* record = gWindowRecords[window];
  if (!record) return -1;
  const BoundArg* px = ArgById(kCgInfoPointX);
  const BoundArg* py = ArgById(kCgInfoPointY);
  // Each coordinate falls back separately, so a script can fix x and let y follow the cursor.
  const int64_t x = px ? px->value : record->cursor_x;
  const int64_t y = py ? py->value : record->cursor_y;
  const int64_t client_width = int64_t{record->client_rect[2]} - record->client_rect[0];
  const int64_t client_height = int64_t{record->client_rect[3]} - record->client_rect[1];
  if (x < 0 || y < 0 || x >= client_width || y >= client_height) return -1;
  // The picture's place in the window: its own position and that of every named folder above.
  int64_t left = 0, top = 0;
  // With a folder at 100,50 and the picture at 20,10 inside it, window point 130,75 becomes
  // picture pixel 10,15. Nodes without a picture add nothing, and zoom and rotation do not enter
  // the sum.
  for (const ObjectNode* n = node; n && n->name; n = n->parent) {
    if (const ImagePayload* p = PayloadOf(n)) {
      left += p->x;
      top += p->y;
    }
  }
  if (!Inside(image, x - left, y - top)) return -1;
  const uint32_t pixel = PixelAt(image, x - left, y - top);
  switch (answer) {
    case PointAnswer::kColour:
      return pixel & 0xFFFFFF;
    case PointAnswer::kAlpha:
      return pixel >> 24;
    default:
      // The cast keeps the 32 bits but makes them signed, so opaque black, 0xFF000000, is answered
      // as -16777216.
      return static_cast<int32_t>(pixel);
  }
}

// One edge of the box around the pixels whose alpha is not 0: 1 top, 2 bottom, 3 left, 4 right;
// -1 when there is no such pixel (or no pixels at all), 0 for any other selector.
int64_t VisibleEdge(const ImagePayload& image, int64_t which) {
  if (which < 1 || which > 4) return 0;
  int64_t top = -1, bottom = -1, left = -1, right = -1;
  for (int64_t y = 0; image.pixels && y < image.height; ++y) {
    for (int64_t x = 0; x < image.width; ++x) {
      if ((PixelAt(image, x, y) >> 24) == 0) continue;
      // Rows run downwards, so the first hit fixes the top and the latest hit is the bottom, while
      // left and right need a comparison in every row. Visible pixels at 3,2 and 1,5 give top 2,
      // bottom 5, left 1, right 3; the edges are inclusive.
      if (top < 0) top = y;
      bottom = y;
      if (left < 0 || x < left) left = x;
      if (x > right) right = x;
    }
  }
  const int64_t edges[] = {top, bottom, left, right};
  return edges[which - 1];
}

}  // namespace

int8_t CmdCgDelete() {
  if (BindCommandArgs(kCmdCodeCgDelete) != 0) return -1;
  ObjectNode* node = nullptr;
  bool folder = false;
  if (!FindNamedCg(kCgDeleteName, kCgDeleteNumber, &node, &folder)) return -1;
  if (!PayloadOf(node)) return 0;  // nothing to delete is no error
  // The area has to be marked while the node still holds its picture, because the release below
  // takes away what describes it.
  MarkLayerDirty(node);
  if (folder) {
    DeleteCgTree(node);
  } else {
    ReleaseCgNode(node);
  }
  return 0;
}

int8_t CmdCgInfo() {
  if (BindCommandArgs(kCmdCodeCgInfo) != 0) return -1;
  ObjectNode* node = nullptr;
  bool folder = false;
  if (!FindNamedCg(kCgInfoName, kCgInfoNumber, &node, &folder)) return -1;
  const BoundArg* out = ArgById(kCgInfoResult);
  const ImagePayload* image = PayloadOf(node);
  // A node that exists without a picture is treated like a missing one, even when the script asks
  // whether it exists.
  if (!image) {
    if (out) VarSetNothing(out->variable, out->element);
    return 0;
  }
  auto given = [](uint32_t id) { return ArgById(id) != nullptr; };
  // Returns 0 so that a branch can store and finish in one statement. Without a result variable
  // the value is dropped and the command still succeeds.
  auto store = [out](int64_t value) {
    if (out) VarSetIntElement(out->variable, out->element, value);
    return int8_t{0};
  };
  const ImagePayload& p = *image;
  if (given(kCgInfoExists)) return store(1);
  if (given(kCgInfoVisible)) return store(static_cast<int8_t>(p.visible));
  if (given(kCgInfoOpacity)) return store(p.opacity);
  if (given(kCgInfoMaskOpacity)) return store(p.mask_opacity);
  if (given(kCgInfoMaskPath)) {
    if (out) VarSetString(out->variable, out->element, p.mask_path ? p.mask_path : "");
    return 0;
  }
  if (given(kCgInfoSoftness)) return store(p.mask_softness);
  if (given(kCgInfoX)) return store(p.x);
  if (given(kCgInfoY)) return store(p.y);
  if (given(kCgInfoOrder)) return store(node->order_key);
  // The cast to a signed byte means that values above 127 come back negative: 200 is answered as
  // -56.
  if (given(kCgInfoBlendMode)) return store(static_cast<int8_t>(p.blend_mode));
  if (given(kCgInfoWidth)) return store(p.width);
  if (given(kCgInfoHeight)) return store(p.height);
  if (given(kCgInfoSubpixelX)) return store(p.subpixel_x);
  if (given(kCgInfoSubpixelY)) return store(p.subpixel_y);
  if (given(kCgInfoZoomX)) return store(p.zoom_x);
  if (given(kCgInfoZoomY)) return store(p.zoom_y);
  if (given(kCgInfoEmoteOriginX)) return store(EmoteStateOf(&p).origin_x);
  if (given(kCgInfoEmoteOriginY)) return store(EmoteStateOf(&p).origin_y);
  if (given(kCgInfoSpare)) return store(p.spare_value);
  if (given(kCgInfoKind)) return store(static_cast<int8_t>(p.kind));
  if (given(kCgInfoWindowColour))
    return store(WindowPointAnswer(node, p, kCgInfoWindowColour, PointAnswer::kColour));
  if (given(kCgInfoWindowAlpha))
    return store(WindowPointAnswer(node, p, kCgInfoWindowAlpha, PointAnswer::kAlpha));
  if (given(kCgInfoWindowArgb))
    return store(WindowPointAnswer(node, p, kCgInfoWindowArgb, PointAnswer::kArgb));
  // Here the point counts from the picture's own top left corner and has no cursor to fall back
  // on, so both coordinates are required.
  if (given(kCgInfoPixelColour)) {
    const BoundArg* x = ArgById(kCgInfoPointX);
    const BoundArg* y = ArgById(kCgInfoPointY);
    if (!x || !y) {
      ReportScriptErrorF(
          kErrPointMissing, true,
          {CommandName(kCmdCodeCgInfo), ArgName(kCmdCodeCgInfo, kCgInfoPixelColour)});
      return -1;
    }
    return store(Inside(p, x->value, y->value) ? int64_t{PixelAt(p, x->value, y->value) & 0xFFFFFF}
                                               : -1);
  }
  // For this question the x argument carries the edge number 1 to 4 instead of a coordinate;
  // without it the answer is 0.
  if (given(kCgInfoVisibleEdge)) {
    const BoundArg* which = ArgById(kCgInfoPointX);
    return store(VisibleEdge(p, which ? which->value : 0));
  }
  if (given(kCgInfoUserValue1)) return store(p.user_value1);
  if (given(kCgInfoUserValue2)) return store(p.user_value2);
  return store(0);
}

}  // namespace qv
