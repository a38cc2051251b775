// Frame presentation through GDI: runs the plan of present.h with StretchDIBits into the window's
// device context, and blanks a window whose content was hidden.
//
// Presentation uses state that exists once (the frame buffer, the scaling tables, the worker jobs),
// so it runs only on the thread that runs the frames. With the engine thread on, a repaint the
// window procedure asks for on the window thread is handed to the next frame, which presents the
// whole picture; the window procedure never scales or blits while a frame may be composing.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/win32_state.h"
#include "foundation/window.h"
#include "graphics/image_payload.h"
#include "render/present.h"

namespace qv {

namespace {

std::array<std::atomic<uint8_t>, kWindowCount> gRepaintRequested{};

bool IsFrameElsewhere(const WindowRecord* record) {
  return gEngineConfig.engine_thread != 0 &&
         GetWindowThreadProcessId(WindowHandle(record), nullptr) == GetCurrentThreadId();
}

const BITMAPINFO* BitmapInfo(const WindowRecord* record) {
  return reinterpret_cast<const BITMAPINFO*>(&record->bitmap_info);
}

void PresentNow(WindowRecord* record, ImagePayload* root) {
  const PresentPlan plan = PlanPresentation(GatherPresentInput(*record, *root));
  ApplyPresentPlan(plan, record);
  if (!plan.blit) return;
  RunPresentScaler(plan, *root);
  HWND window = WindowHandle(record);
  HDC dc = GetDC(window);
  if (!dc) return;
  if (plan.colour_on_colour) SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, plan.dest_x, plan.dest_y, plan.dest_width, plan.dest_height, 0, 0,
                plan.source_width, plan.source_height,
                plan.from_frame_buffer ? gFrame.buffer : root->pixels, BitmapInfo(record),
                DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(window, dc);
}

// One black pixel stretched over the client area. The record's client rectangle is the picture's
// size; a full-screen or maximised window is larger, and all of it is covered.
void Blank(WindowRecord* record) {
  HWND window = WindowHandle(record);
  int32_t width = record->client_rect[2] - record->client_rect[0];
  int32_t height = record->client_rect[3] - record->client_rect[1];
  RECT client;
  if (GetClientRect(window, &client)) {
    width = std::max<int32_t>(width, client.right - client.left);
    height = std::max<int32_t>(height, client.bottom - client.top);
  }
  const uint32_t black = 0;
  record->bitmap_info.width = 1;
  record->bitmap_info.height = 1;
  HDC dc = GetDC(window);
  if (!dc) return;
  StretchDIBits(dc, 0, 0, (width & ~3) + 4, height, 0, 0, 1, 1, &black, BitmapInfo(record),
                DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(window, dc);
}

}  // namespace

void ResetRepaintRequests() {
  for (std::atomic<uint8_t>& requested : gRepaintRequested) requested = 0;
}

void PresentFrame(WindowRecord* record, ImagePayload* root) {
  if (!record || !root || !record->handle) return;
  if (IsFrameElsewhere(record)) {
    if (record->index >= 0 && record->index < kWindowCount) gRepaintRequested[record->index] = 1;
    return;
  }
  PresentNow(record, root);
}

int RepaintWindow(int window) {
  if (window >= 0 && window < kWindowCount && WindowExists[window] == 1) {
    WindowRecord* record = gWindowRecords[window];
    if (record && record->handle) {
      const bool requested = gRepaintRequested[window].exchange(0) != 0;
      switch (DecideRepaint(record, requested)) {
        case RepaintAction::kPresent:
          PresentNow(record, PayloadOf(record->layer_root));
          break;
        case RepaintAction::kBlank:
          Blank(record);
          break;
        case RepaintAction::kNothing:
          break;
      }
    }
  }
  return StopFlag.load();
}

}  // namespace qv
