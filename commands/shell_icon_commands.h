// The cursor command (visibility, automatic hiding, position and shape of the mouse cursor) and
// the notification-area icon command (the icon, its tooltip and the menu its click shows).
#pragma once

#include <cstdint>

#include "shell/shell_icons.h"

namespace qv {

struct ObjectNode;
struct WindowRecord;

int8_t CmdCursor();
int8_t CmdTrayIcon();

// A cursor of the layer node's picture, its size and alpha, with the hotspot; 0 after the box that
// says what failed.
IconHandle CreateCursorFromLayer(const WindowRecord* window, const ObjectNode* node,
                                 uint16_t hotspot_x, uint16_t hotspot_y);

// The cursor made from a picture becomes the class and current cursor; only then is the previous
// one destroyed.
void SetCustomCursor(IconHandle cursor);

// The client position that shows the picture's pixel `value` of window 0: the picture is scaled
// to the frame and centred by the presentation offset.
int32_t PictureToClient(int64_t value, int32_t frame_size, int32_t picture_size, int32_t offset);

// The system's resource number of standard cursor `number` (1..13; any other is the arrow).
uint32_t StandardCursorResource(int64_t number);

}  // namespace qv
