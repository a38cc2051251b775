#include "app/install_hooks.h"

#include "app/display_modes.h"
#include "app/platform_hooks.h"
#include "app/window_verbs.h"
#include "commands/command_handlers.h"
#include "commands/window_verbs.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/compositor.h"
#include "graphics/graphics_hooks.h"
#include "media/emote_state.h"
#include "media/psd_psb_loader.h"
#include "render/d3d_context.h"
#include "render/d3d_layers.h"
#include "render/texture_tiles.h"
#include "script/command_table.h"
#include "script/scheduler.h"
#include "shell/shell_hooks.h"
#include "text/message_text.h"
#include "text/text_hooks.h"

namespace qv {

void InstallHooks() {
  // First: the message box, the error dialog and the message pump, which any step from here on
  // may need.
  InstallShellHooks();
  InstallPlatformHooks();
  // The script machine's command handlers, and the window verbs of the window commands.
  SetCommandTableFiller(FillCommandHandlerTable);
  gWindowVerbs = {CreateScriptWindow,      ResizeWindowClient,     SetWindowTitleText,
                  ShowScriptWindow,        MoveScriptWindow,       SetWindowZOrder,
                  FlashScriptWindow,       ShapeMainWindow,        SetMaximizeBox,
                  BringWindowToForeground, ChangeFullScreen,       MinimizeAndHideWindow,
                  RestoreMinimizedWindow,  ToggleWindowMaximize,   SetSizingFrame,
                  WindowClearBlack};
  // Pictures: a filter hands an E-mote character on to its new picture; a picture lets go of
  // what it holds on the device and in the media players when its last node goes.
  InstallGraphicsHooks();
  InstallRenderHooks();
  InstallMediaHooks();
  InstallTextHooks();  // the message text's picture lets go of its text layer
  RegisterPsdPsbDecoders();
  SetPictureCommandName([] { return CommandName(kCmdCodeCgSet); });
  // A task waiting on its message text runs again once the text has been shown.
  SetMessageWaitHook([](ScriptTask* task) { return ProcessMessageWait(&task->message_wait); });
  // Window 0's texture-backed layers are drawn by Direct3D when a redraw is due (with GPU layer
  // drawing only; without a device the drawing does nothing).
  GpuLayerRenderer = [] { RenderFrameD3D(); };
  SetMonitorRefresh(MainWindowMonitor);
}

}  // namespace qv
