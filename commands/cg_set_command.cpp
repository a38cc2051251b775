/*
 * CmdCgSet resolves the name, finds the node, relinks it when a new order is given, creates it
 * when it is missing, and then lets ApplyProperties work through the given arguments. Folders are
 * created by CreateNamedCg and pictures by CreatePictureObject. The fixed order matters, because
 * later steps build on earlier ones: a file is loaded before its alpha, position and canvas are
 * changed. Visible changes are gathered in one flag that leads to a redraw request and a dirty
 * mark at the end, while steps that move or resize a layer mark its old area themselves. An error
 * ends the sequence, and the steps already done stay in effect.
 */
#include "commands/cg_set_command.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/memory.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "foundation/sjis_text.h"
#include "foundation/system_objects.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/compositor.h"
#include "graphics/image_payload.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/picture/cg_nodes.h"
#include "media/emote_state.h"
#include "render/d3d_layers.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/command_table.h"
#include "script/script_loader.h"
#include "script/value_ops.h"

namespace qv {

namespace {

// Builds the same dotted form for object names and mask names: "face" with number 3 gives
// "face.3", and a null number leaves the name as it is.
std::string NameWithNumber(const std::string& name, const BoundArg* number) {
  return number ? name + "." + std::to_string(number->value) : name;
}

// Applies one integer property by its argument's operator; true when the value changed.
template <typename T>
bool ApplyPlain(uint32_t id, T* field) {
  const BoundArg* arg = ArgById(id);
  if (!arg) return false;
  // The comparison below uses the stored field, after the cast to its own type, so a result that
  // narrows back to the old value counts as no change.
  const T old = *field;
  *field = static_cast<T>(ApplyValueOp(arg->assign_op, static_cast<int64_t>(old), arg->value));
  return *field != old;
}

// Like ApplyPlain, but the result is held between min and max. A script that pushes further
// against a limit already reached therefore causes no redraw.
template <typename T>
bool ApplyClamped(uint32_t id, T* field, int64_t min, int64_t max) {
  const BoundArg* arg = ArgById(id);
  if (!arg) return false;
  const T old = *field;
  *field = static_cast<T>(
      ApplyValueOpClamped(arg->assign_op, static_cast<int64_t>(old), arg->value, min, max));
  return *field != old;
}

// Rotation angles are kept as floats but changed as whole numbers.
bool ApplyRotation(uint32_t id, float* field) {
  const BoundArg* arg = ArgById(id);
  if (!arg) return false;
  // The fraction is dropped before the operator is applied: an angle of 12.7 increased by 5
  // becomes 17, not 17.7.
  const int64_t old = static_cast<int64_t>(*field);
  const int64_t now = ApplyValueOp(arg->assign_op, old, arg->value);
  *field = static_cast<float>(now);
  return now != old;
}

// The old rectangle of a moving layer must be recomposed too.
void MarkBeforeMove(ObjectNode* node) {
  // Folders and pictures report their area through different calls. Either way this has to run
  // before the position is changed, since the area is taken from the node as it stands.
  if (node->kind == kNodeFolder) {
    PropagateDirtyRect(node);
  } else {
    MarkLayerDirty(node);
  }
}

// Keeps two forms of the position in step: whole pixels and hundredths of a pixel. Whichever is
// set rewrites the other. With both given the whole value goes first, so x = 10 followed by adding
// 25 hundredths gives 1025 hundredths and leaves x at 10.
bool ApplyPosition(ObjectNode* node, ImagePayload* image) {
  bool changed = false;
  if (const BoundArg* arg = ArgById(kCgSetX)) {
    const int64_t x = ApplyValueOp(arg->assign_op, image->x, arg->value);
    if (x != image->x) {
      MarkBeforeMove(node);
      image->x = x;
      // The multiplication is done unsigned because signed overflow would be undefined behaviour;
      // a very large x wraps instead.
      image->subpixel_x = static_cast<int64_t>(static_cast<uint64_t>(x) * 100u);
      changed = true;
    }
  }
  if (const BoundArg* arg = ArgById(kCgSetSubpixelX)) {
    const int64_t subpixel = ApplyValueOp(arg->assign_op, image->subpixel_x, arg->value);
    if (subpixel != image->subpixel_x) {
      MarkBeforeMove(node);
      image->subpixel_x = subpixel;
      // The division rounds towards zero, so 755 hundredths give 7 and -150 give -1.
      image->x = subpixel / 100;
      changed = true;
    }
  }
  if (const BoundArg* arg = ArgById(kCgSetY)) {
    // The vertical position has always been a 32-bit value.
    const int64_t y = static_cast<int32_t>(ApplyValueOp(arg->assign_op, image->y, arg->value));
    if (y != image->y) {
      MarkBeforeMove(node);
      image->y = y;
      // The hundredths of y are also kept to 32 bits, unlike those of x.
      image->subpixel_y = static_cast<int32_t>(static_cast<uint32_t>(y) * 100u);
      changed = true;
    }
  }
  if (const BoundArg* arg = ArgById(kCgSetSubpixelY)) {
    const int64_t subpixel = ApplyValueOp(arg->assign_op, image->subpixel_y, arg->value);
    if (subpixel != image->subpixel_y) {
      MarkBeforeMove(node);
      image->subpixel_y = subpixel;
      image->y = subpixel / 100;
      changed = true;
    }
  }
  return changed;
}

// The picture's alpha becomes the blue of another picture of the same size. 0, or -1 after the
// size message.
int ApplyAlphaSource(ImagePayload* image) {
  const BoundArg* arg = ArgById(kCgSetAlphaSource);
  // An empty name means that no source is wanted, and a source that does not exist is passed over
  // below. Only a failed lookup or a size mismatch ends the command.
  if (!arg || arg->text.empty()) return 0;
  std::string path;
  bool failed = false;
  const ImagePayload* source = PayloadOf(FindLayerObject(arg->text, &path, &failed));
  if (failed) return -1;
  if (!source) return 0;
  // The copy below uses one running index for both buffers, so equal dimensions are what keeps it
  // inside the source and the rows aligned.
  if (source->width != image->width || source->height != image->height) {
    ErrorBox(nullptr, "レイヤ画像とマスクレイヤ画像のサイズが異なります。");
    StopFlag = 1;
    return -1;
  }
  if (!source->pixels || !image->pixels) return 0;
  const size_t pixels = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
  // Byte 0 of a pixel is blue and byte 3 is alpha: a source pixel with blue 128 makes the matching
  // pixel half transparent and leaves its colour alone.
  for (size_t i = 0; i < pixels; ++i) image->pixels[i * 4 + 3] = source->pixels[i * 4];
  image->has_alpha = 1;
  return 0;
}

// A zeroed width x height picture for a folder. The size is stored only once the buffer exists, so
// a failed allocation leaves the old picture and its size together. 0, or -1 after reporting.
int ResizeFolderPicture(ImagePayload* image, int32_t width, int32_t height) {
  uint8_t* pixels = AllocCgBuffer(image->pixels, width, height, nullptr);
  if (!pixels) return -1;
  image->pixels = pixels;
  image->width = width;
  image->height = height;
  RowZero(pixels, static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
  return 0;
}

// Gives a folder a new picture size and composes its content again, since the resized buffer
// starts out zeroed. The area is reported twice, once with the old size and once with the new, so
// that a shrinking folder also uncovers what lay behind it.
int ApplyFolderSize(ObjectNode* node, ImagePayload* image) {
  const BoundArg* width_arg = ArgById(kCgSetWidth);
  const BoundArg* height_arg = ArgById(kCgSetHeight);
  PropagateDirtyRect(node);
  // One dimension is enough for a folder: with only width 320 given, a 640 x 480 folder becomes
  // 320 x 480.
  const int32_t width = width_arg ? static_cast<int32_t>(width_arg->value) : image->width;
  const int32_t height = height_arg ? static_cast<int32_t>(height_arg->value) : image->height;
  if (width <= 0 || height <= 0) {
    // An empty folder: nothing of its buffer is picture any more.
    image->width = width;
    image->height = height;
    return 0;
  }
  if (ResizeFolderPicture(image, width, height) != 0) return -1;
  MarkWholePictureDirty(image);
  PropagateDirtyRect(node);
  CommitLayerChanges();
  ComposeLayerSubtree(node, 1);
  return 0;
}

// A picture's canvas becomes w x h: opaque black, with the overlapping part of the old picture
// kept at the top left. 0, or -1 after reporting.
int ApplyCanvasSize(ObjectNode* node, ImagePayload* image) {
  const BoundArg* width_arg = ArgById(kCgSetWidth);
  const BoundArg* height_arg = ArgById(kCgSetHeight);
  // The file of this same instruction has already been loaded when this runs, so the canvas is cut
  // from or laid around the new picture. Unlike a folder, a picture needs both dimensions.
  if (!ArgById(kCgSetFile)) {
    ReportScriptErrorF(kErrCanvasWithoutFile, true, {CommandName(kCmdCodeCgSet)});
    return -1;
  }
  if (!width_arg || !height_arg) {
    ReportScriptErrorF(kErrCanvasHalfSize, true, {CommandName(kCmdCodeCgSet)});
    return -1;
  }
  const int32_t width = static_cast<int32_t>(width_arg->value);
  const int32_t height = static_cast<int32_t>(height_arg->value);
  MarkLayerDirty(node);
  // The new canvas is a separate buffer because the old pixels are still to be copied from; they
  // are freed after the copy.
  uint8_t* pixels = AllocCgBuffer(nullptr, width, height, nullptr);
  if (!pixels) return -1;
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  for (int32_t y = 0; y < height; ++y) RowFill32(pixels + y * row_bytes, row_bytes, 0xFF000000u);
  if (image->pixels) {
    // The overlap is the smaller size in each direction. A 100 x 80 picture on a 120 x 60 canvas
    // keeps 100 x 60 pixels, loses its lowest 20 rows and gets 20 black columns on the right.
    // Source and target rows differ in length, hence the two strides.
    const int32_t keep_width = std::min(width, image->width);
    const int32_t keep_height = std::min(height, image->height);
    const size_t old_row = static_cast<size_t>(image->width) * 4;
    for (int32_t y = 0; y < keep_height && keep_width > 0; ++y)
      RowCopy(pixels + y * row_bytes, image->pixels + y * old_row,
              static_cast<size_t>(keep_width) * 4);
  }
  FreeMemory(image->pixels);
  image->pixels = pixels;
  image->width = width;
  image->height = height;
  MarkLayerDirty(node);
  return 0;
}

// Applies every property the instruction gives, in the command's fixed order. 0, or -1 after an
// error; *changed says whether anything visible changed.
int ApplyProperties(ObjectNode* node, ImagePayload* image, bool* changed) {
  const bool folder = node->kind == kNodeFolder;
  // The E-mote look is kept in the picture's E-mote state, made when the instruction sets it.
  EmoteState* emote = nullptr;
  // Done before the other properties, so that a failure here leaves them untouched. Without any of
  // these four ids the pointer stays null and the E-mote steps below are skipped.
  if (ArgById(kCgSetEmoteSaturation) || ArgById(kCgSetEmoteOriginX) ||
      ArgById(kCgSetEmoteOriginY) || ArgById(kCgSetEmoteColour)) {
    emote = MakeEmoteState(image);
    if (!emote) return -1;
  }
  if (emote && ApplyClamped(kCgSetEmoteSaturation, &emote->saturation, 0, 256)) *changed = true;

  if (const BoundArg* file = ArgById(kCgSetFile)) {
    if (folder) {
      ReportScriptErrorF(kErrFileForFolder, true, {CommandName(kCmdCodeCgSet)});
      return -1;
    }
    // Marked before loading because the new file may have another size; the caller's final mark
    // then covers the new area.
    MarkLayerDirty(node);
    if (LoadCgOrBlank(image, file->text) != 0) {
      StopFlag = 1;
      return -1;
    }
    *changed = true;
  }
  if (ApplyAlphaSource(image) != 0) return -1;
  // The mask number has an effect only together with a mask path. A new path alone does not count
  // as a visible change here.
  if (const BoundArg* mask = ArgById(kCgSetMaskPath)) {
    CopySjisField(image->mask_path, kCgPathTextBytes + 1,
                  NameWithNumber(mask->text, ArgById(kCgSetMaskNumber)));
  }
  // Visibility and opacity are written to pending fields with a flag beside them, and the current
  // values stay as they are. Neither sets *changed, so on their own they request no redraw from
  // CmdCgSet.
  if (const BoundArg* visible = ArgById(kCgSetVisible)) {
    image->pending_visible = static_cast<uint8_t>(visible->value);
    image->pending_visible_set = 1;
  }
  if (const BoundArg* opacity = ArgById(kCgSetOpacity)) {
    // A relative change starts from the current opacity, not from a value still pending. With 200
    // current, adding 100 is clamped to 256.
    image->pending_opacity = static_cast<int16_t>(
        ApplyValueOpClamped(opacity->assign_op, image->opacity, opacity->value, 0, 256));
    image->pending_opacity_set = 1;
  }
  if (ApplyPosition(node, image)) *changed = true;
  if (ArgById(kCgSetWidth) || ArgById(kCgSetHeight)) {
    if (folder ? ApplyFolderSize(node, image) != 0 : ApplyCanvasSize(node, image) != 0) return -1;
  }
  if (ApplyClamped(kCgSetMaskOpacity, &image->mask_opacity, 0, 256)) *changed = true;
  // Softness and blend mode are taken as given; the argument's operator is not applied to them.
  if (const BoundArg* softness = ArgById(kCgSetSoftness)) {
    const int16_t old = image->mask_softness;
    image->mask_softness = static_cast<int16_t>(softness->value);
    if (image->mask_softness != old) *changed = true;
  }
  if (const BoundArg* mode = ArgById(kCgSetBlendMode)) {
    const uint8_t old = image->blend_mode;
    image->blend_mode = static_cast<uint8_t>(mode->value);
    if (image->blend_mode != old) *changed = true;
  }
  const BoundArg* upload = ArgById(kCgSetTextureUpload);
  if (upload && upload->value == 1 && gSettings.gpu_layer_drawing) {
    if (image->kind == 0) image->kind = 1;
    if (UploadCgTextures(image, 512, 256) != 0) return -1;
    *changed = true;
  }
  // The target is one global pointer, so 1 replaces whichever picture held it and 0 clears it even
  // if it belongs to another picture. Other values leave it alone.
  if (const BoundArg* read_back = ArgById(kCgSetReadBack)) {
    if (read_back->value == 1) D3DReadBackTarget = image;
    if (read_back->value == 0) D3DReadBackTarget = nullptr;
  }
  if (ApplyPlain(kCgSetZoomX, &image->zoom_x)) *changed = true;
  if (ApplyPlain(kCgSetZoomY, &image->zoom_y)) *changed = true;
  if (ApplyRotation(kCgSetRotationY, &image->rotation_y)) *changed = true;
  if (ApplyRotation(kCgSetRotationX, &image->rotation_x)) *changed = true;
  if (ApplyRotation(kCgSetRotationZ, &image->rotation_z)) *changed = true;
  if (ApplyPlain(kCgSetCentreX, &image->centre_x)) *changed = true;
  if (ApplyPlain(kCgSetCentreY, &image->centre_y)) *changed = true;
  if (emote && ApplyPlain(kCgSetEmoteOriginX, &emote->origin_x)) *changed = true;
  if (emote && ApplyPlain(kCgSetEmoteOriginY, &emote->origin_y)) *changed = true;
  if (ApplyPlain(kCgSetSpare, &image->spare_value)) *changed = true;
  if (emote && ApplyClamped(kCgSetEmoteColour, &emote->colour, 0, 0x1000000)) *changed = true;
  if (const BoundArg* second = ArgById(kCgSetSecondLayer)) {
    CopySjisField(image->second_layer, kCgPathTextBytes + 1, second->text);
    *changed = true;
  }
  if (ApplyClamped(kCgSetSecondLayerFade, &image->second_layer_fade, 0, 256)) *changed = true;
  if (ApplyClamped(kCgSetKeepBuffer, &image->keep_buffer, 0, 1)) *changed = true;
  // Placed after the visible properties so that the frame drawn at once already contains what this
  // instruction has set.
  if (ArgById(kCgSetRenderNow) && gSettings.gpu_layer_drawing) {
    CommitLayerChanges();
    RenderFrameD3D();
    *changed = true;
  }
  // The results are ignored on purpose of the flag: these two values do not affect the image, so
  // changing them needs no redraw.
  ApplyPlain(kCgSetUserValue1, &image->user_value1);
  ApplyPlain(kCgSetUserValue2, &image->user_value2);
  return 0;
}

// Makes the picture object the instruction names. The node, or null: *result is then what the
// command returns (0 when there was nothing to make, -1 after an error).
ObjectNode* CreatePictureObject(const std::string& path, int64_t key, int8_t* result) {
  *result = -1;
  // A new picture needs a source, either a file or an existing picture to share. With neither, the
  // enable table decides whether naming an unknown object is an error or is passed over.
  const bool file = ArgById(kCgSetFile) != nullptr;
  const BoundArg* share = ArgById(kCgSetShare);
  if (!file && !share) {
    if (CommandEnableTable[kCmdCodeCgSet] == 1) {
      ReportScriptErrorF(kErrUnknownObject, true, {CommandName(kCmdCodeCgSet), path.c_str()});
    } else {
      *result = 0;
    }
    return nullptr;
  }
  // The key is negative when the script gave neither a usable number nor an order, and a new node
  // has to be linked somewhere.
  if (key < 0) {
    ReportScriptErrorF(kErrNoOrderKey, true, {CommandName(kCmdCodeCgSet)});
    return nullptr;
  }
  ObjectNode* node = CreateObjectNode(&gObjects.layers.root, path, false, key);
  if (!node) return nullptr;
  // Only the empty picture is made here; ApplyProperties loads the file into it afterwards.
  if (file) return NewImagePayload(node) ? node : nullptr;
  std::string source_path;
  bool failed = false;
  ObjectNode* source = FindLayerObject(share->text, &source_path, &failed);
  if (failed) return nullptr;
  if (!source) {
    ReportScriptErrorF(kErrObjectNotFound, true, {CommandName(kCmdCodeCgSet), source_path.c_str()});
    return nullptr;
  }
  return ShareImagePayload(node, PayloadOf(source)) ? node : nullptr;
}

}  // namespace

// Makes a folder node with a zeroed picture of the given size and returns that picture, or null
// after a failure. The caller supplies the order key.
ImagePayload* CreateNamedCg(const std::string& path, int32_t width, int32_t height, int64_t key) {
  if (path.empty()) {
    ReportError(kErrNoObjectPath, true);
    return nullptr;
  }
  ObjectNode* node = CreateObjectNode(&gObjects.layers.root, path, true, key);
  if (!node) return nullptr;
  ImagePayload* image = NewImagePayload(node);
  if (!image) return nullptr;
  if (ResizeFolderPicture(image, width, height) != 0) return nullptr;
  MarkWholePictureDirty(image);
  PropagateDirtyRect(node);
  return image;
}

int8_t CmdCgSet() {
  if (BindCommandArgs(kCmdCodeCgSet) != 0) return -1;
  const BoundArg* name_arg = ArgById(kCgSetName);
  const BoundArg* number = ArgById(kCgSetNumber);
  std::string path;
  const int resolved =
      ResolveObjectPath(&path, NameWithNumber(name_arg ? name_arg->text : std::string(), number),
                        gObjects.layers.current_folder, false);
  if (resolved < 0) return -1;
  // A number always selects a picture object, even when the path itself resolves as a folder.
  const bool folder = resolved == 1 && !number;
  ObjectNode* node =
      FindObjectByPath(&gObjects.layers.root, path, folder ? FindMode::kFolder : FindMode::kObject);
  if (StopRequested()) return -1;  // a folder on the way is missing

  bool changed = false;
  // The number doubles as the order key of a new picture, so "face" with number 5 is linked with
  // key 5 unless an order argument replaces it.
  int64_t key = number ? number->value : -1;
  if (const BoundArg* order = ArgById(kCgSetOrder)) {
    // The operator works on the existing key, or on 1 for a new object, and the result is at least
    // 1. Adding 3 for a new object therefore gives 4.
    key = ApplyValueOpMin(order->assign_op, node ? node->order_key : 1, order->value, 1);
    if (node) {
      RelinkLayerNode(node, key);
      changed = true;
    }
  }

  if (!node) {
    if (folder) {
      if (ArgById(kCgSetFile) || ArgById(kCgSetShare)) {
        ReportScriptErrorF(kErrFileForFolder, true, {CommandName(kCmdCodeCgSet)});
        return -1;
      }
      const BoundArg* width = ArgById(kCgSetWidth);
      const BoundArg* height = ArgById(kCgSetHeight);
      // A folder that cannot be made for want of a size or an order is passed over without an
      // error.
      if (!width || !height || key < 0) return 0;
      if (!CreateNamedCg(path, static_cast<int32_t>(width->value),
                         static_cast<int32_t>(height->value), key))
        return -1;
      // CreateNamedCg returns the picture, but the steps below need the node, so it is looked up
      // again.
      node = FindObjectByPath(&gObjects.layers.root, path, FindMode::kFolder);
    } else {
      int8_t result = 0;
      node = CreatePictureObject(path, key, &result);
      if (!node) return result;
    }
  }
  ImagePayload* image = PayloadOf(node);
  if (!image) return 0;  // a node another command left without a picture has nothing to set

  if (ApplyProperties(node, image, &changed) != 0) return -1;
  // This mark covers the layer at its final place and size, complementing the marks made before it
  // moved.
  if (changed) {
    D3DRedrawRequest = 1;
    MarkLayerDirty(node);
  }
  return 0;
}

}  // namespace qv
