// The layer compositor: each window shows the composition of its layer tree, and only what changed
// is composed again.
//
// Every change to a layer marks its rectangle dirty in its parent (and the parent's rectangle in
// the grandparent, up to the root). Once per frame each window's root recomposes its dirty
// rectangle: from the topmost child that covers it opaquely (everything under that one is hidden,
// and nothing needs clearing), blending every later child with its kernel. The children go to the
// worker threads together, each band of rows through all of them, so a frame is one hand-over. A
// folder is a picture too: its children are composed into its own pixels first. Visibility and
// opacity set by scripts wait as pending values until the frame's commit, so that a script's
// changes within one frame appear together.
#pragma once

#include <cstdint>

namespace qv {

struct ImagePayload;
struct ObjectNode;

// What the compositor asks of the Direct3D renderer, which looks at these when it draws its next
// frame. Set by every visible change of a layer: the renderer draws its frame again.
extern uint8_t D3DRedrawRequest;
// The picture the renderer's frame is read back into; null for none.
extern ImagePayload* D3DReadBackTarget;
// The renderer that draws window 0's layers with Direct3D when a redraw is requested there (GPU
// layer drawing); the renderer sets it once its device exists, and without one it stays null.
extern void (*GpuLayerRenderer)();

// The node's rectangle becomes dirty in its parent, the parent's in the grandparent, up to the root
// (levels where the child lies wholly outside its parent are passed over). Returns 0.
int MarkLayerDirty(ObjectNode* node);
// The node and every ancestor are to be recomposed over their whole pictures (after a folder's
// geometry changed or a folder was made). Returns 0.
int PropagateDirtyRect(ObjectNode* node);
// The whole picture is to be recomposed at the next frame, and presented whole.
void MarkWholePictureDirty(ImagePayload* image);
// The whole picture counts as drawn this frame: presentation shows all of it.
void MarkWholeImageDrawn(ImagePayload* image);
// Applies the pending visibility and opacity of the sibling list starting at node and of every
// folder's children in it; a change marks the layer dirty. Returns 1 when the last node changed.
int CommitLayerChangesFrom(ObjectNode* node);

// Composes the dirty rectangle of node's picture from its children. nested is 0 for a window's
// root (the result keeps alpha) and 1 for a folder composed into its own picture. 0, or -1 after
// an error was reported.
int ComposeLayerTree(ObjectNode* node, int nested, int depth);
inline int ComposeLayerSubtree(ObjectNode* node, int nested) {
  return ComposeLayerTree(node, nested, 0);
}

// The weights of a rule (mask) transition at mask opacity `progress` and softness `softness`,
// scaled by the layer's opacity: entries of 1 or less leave a pixel untouched.
void BuildRuleTable(int32_t* table, int32_t progress, int32_t softness, int32_t opacity);

// The overlap of a child's rectangle with the target's (clamped) dirty rectangle.
struct BlitRect {
  int64_t source_x, source_y;
  int64_t dest_x, dest_y;
  int64_t width, height;
};
BlitRect ClipBlitRect(const ImagePayload& child, const ImagePayload& target);

// A composition of at most this many pixels (blended and cleared, over all its layers) runs on
// the frame thread alone: below it, waking the workers costs more than they save (the compositor
// benchmark's hand-over table sets text boxes of growing height beside the frame thread alone;
// on the 8-core development machine the workers never paid below about 64 thousand pixels, the
// 480 x 40 text box of two layers being 38 thousand). The bytes are the same either way (rows
// blend independently).
inline constexpr int64_t kDefaultSmallBlendPixels = 65536;
// Tuning hook for the benchmarks (0: every composition goes to the workers).
void SetSmallBlendPixels(int64_t pixels);
// Restores the default small-blend threshold.
void ResetCompositor();

// The frame's steps: the pending visibility and opacity of every layer applied; the dirty area of a
// window's root recomposed (0, or non-zero when the frame must stop: the stop flag, or -1 after a
// reported error); every picture's drawn bounds emptied after presentation.
void CommitLayerChanges();
int RedrawWindowLayers(int window);
void ResetTreeBounds();

// An empty drawn-bounds rectangle: any union with it gives the other rectangle.
inline constexpr int64_t kEmptyBoundsLow = 999999999;
inline constexpr int64_t kEmptyBoundsHigh = -999999999;

}  // namespace qv
