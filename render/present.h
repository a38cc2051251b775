// Frame presentation: how a window's composed picture reaches its client area.
//
// Every frame that recomposed something, and every repaint the window procedure asks for, shows the
// root image of the window through GDI, either straight from the root image's pixels or from the
// main window's frame buffer after one of the processor scalers. What is drawn where is decided
// here as a plan, from the window, the picture and the display state, so that it is the same on
// every platform and tested natively; the Windows layer (present_win32.cpp) runs the scaler the
// plan names and makes the blit it describes.
//
// The main window shows its picture at the frame size: unscaled when the two sizes agree, else
// scaled on the processor (bilinear when smooth scaling is on, over the workers when the processor
// and the settings allow SSE; nearest otherwise). Full screen and a maximised window centre the
// frame in the client area at PresentOffsetX/Y; full screen without scaling leaves the stretch to
// GDI. Sub-windows always show their picture unscaled at its position.
#pragma once

#include <cstdint>

namespace qv {

struct ImagePayload;
struct WindowRecord;

enum class FrameScaler : uint8_t {
  kNone,      // the picture is blitted as it is (GDI may still stretch it)
  kNearest,   // ScaleFrameNearest into the frame buffer
  kFiltered,  // ScaleFrameFiltered into the frame buffer
  kThreaded,  // ScaleFrameThreaded into the frame buffer
};

// What a presentation looks at.
struct PresentInput {
  int32_t window_index = 0;
  bool stopping = false;
  // The root image: the union of what was recomposed (inclusive edges; only the low 32 bits of the
  // stored edges count), its position and size, and whether it has pixels at all.
  int32_t drawn_left = 0, drawn_top = 0, drawn_right = -1, drawn_bottom = -1;
  int32_t image_x = 0, image_y = 0;
  int32_t image_width = 0, image_height = 0;
  bool has_pixels = false;
  // The main window's display state.
  int32_t frame_width = 0, frame_height = 0;
  bool has_frame_buffer = false;
  int32_t client_width = 0, client_height = 0;
  bool full_screen = false;
  bool maximized = false;
  uint8_t scaling_mode = 0;  // full screen: 0 none, else fitted by the display mode code
  bool smooth_scaling = false;
  bool sse = false;  // the processor has SSE and the settings allow it
};

// What to do. Blits always copy (SRCCOPY) a 32-bit top-down DIB whose header is
// header_width x -header_height, from (0, 0, source_width, source_height) to
// (dest_x, dest_y, dest_width, dest_height).
struct PresentPlan {
  bool blit = false;
  FrameScaler scaler = FrameScaler::kNone;
  bool from_frame_buffer = false;  // else from the root image's pixels
  bool colour_on_colour = false;   // select the COLORONCOLOR stretch mode before the blit
  bool set_offsets = false;        // store offset_x/y as PresentOffsetX/Y
  int32_t offset_x = 0, offset_y = 0;
  int32_t header_width = 0, header_height = 0;
  int32_t dest_x = 0, dest_y = 0, dest_width = 0, dest_height = 0;
  int32_t source_width = 0, source_height = 0;
};

PresentPlan PlanPresentation(const PresentInput& input);

// The input for presenting the record's window with its root image, from the engine's state.
PresentInput GatherPresentInput(const WindowRecord& record, const ImagePayload& root);

// Runs the plan's scaler from the root image into the frame buffer (nothing for kNone).
void RunPresentScaler(const PresentPlan& plan, const ImagePayload& root);

// Stores the plan's offsets and the bitmap header the blit uses into the record.
void ApplyPresentPlan(const PresentPlan& plan, WindowRecord* record);

// The frame's presentation of one window (0, or the stop flag), and the window procedure's
// repaint of a window with its root image.
int RepaintWindow(int window);
void PresentFrame(WindowRecord* record, ImagePayload* root);

enum class RepaintAction : uint8_t {
  kNothing,
  kPresent,  // present the root image
  kBlank,    // paint the client area black once
};

// The frame's repaint of a window: a shown window whose root image was redrawn (or whose repaint
// was asked for, which presents the whole picture) is presented; a window that became hidden is
// blanked once. Updates the record's presented byte (and the drawn bounds of a requested repaint).
RepaintAction DecideRepaint(WindowRecord* record, bool repaint_requested);

// Windows layer: forgets the repaints the engine thread asked of the window thread.
void ResetRepaintRequests();

}  // namespace qv
