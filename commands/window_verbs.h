// What the window commands ask of the windows themselves. The commands decide the order of the
// steps and check their arguments (window_commands.cpp); each verb is one change of a real window,
// done by the program shell (app/window_verbs.h), which fills this table at start.
#pragma once

#include <cstdint>

namespace qv {

struct ImagePayload;
struct WindowRecord;

// One entry per verb of app/window_verbs.h, where each is described.
struct WindowVerbs {
  int (*create_script_window)(WindowRecord* record, const char* class_name);
  void (*resize_window_client)(int window, int32_t width, int32_t height);
  void (*set_window_title_text)(int window, const char* title);
  void (*show_script_window)(int window, bool show);
  void (*move_script_window)(int window, int32_t x, int32_t y);
  void (*set_window_z_order)(int window, int64_t z_order);
  void (*flash_script_window)(int window, uint32_t count, uint32_t timeout);
  int (*shape_main_window)(const ImagePayload* image);
  void (*set_maximize_box)(int window, bool on);
  void (*bring_window_to_foreground)(int window);
  int (*change_full_screen)(int mode);
  void (*minimize_and_hide_window)(int window);
  void (*restore_minimized_window)(int window);
  void (*toggle_window_maximize)(int window, bool maximized);
  void (*set_sizing_frame)(int window, bool on);
  void (*window_clear_black)(WindowRecord* record);
};

extern WindowVerbs gWindowVerbs;

}  // namespace qv
