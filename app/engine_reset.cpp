#include "app/engine_reset.h"

#include "foundation/appended_data.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/error_texts.h"
#include "foundation/file_locator.h"
#include "foundation/frame_pacing.h"
#include "foundation/main_loop.h"
#include "foundation/memory.h"
#include "foundation/pack_index.h"
#include "foundation/platform.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "graphics/codecs/frame_sequence.h"
#include "graphics/codecs/gif_decoder.h"
#include "graphics/codecs/image_loader.h"
#include "graphics/compositor.h"
#include "graphics/worker_pool.h"
#include "input/input.h"
#include "media/emote_binding.h"
#include "media/flash_host.h"
#include "media/movie_state.h"
#include "media/sound_system.h"
#include "render/d3d_context.h"
#include "render/d3d_layers.h"
#include "render/texture_count.h"
#include "script/bind_args.h"
#include "script/expr_eval.h"
#include "script/save_data.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/system_vars.h"
#include "script/variables.h"
#include "shell/shell_icons.h"
#include "system/clipboard.h"
#include "system/registry.h"
#include "text/fonts.h"
#include "text/message_text.h"

namespace qv {

void ResetEngineState() {
  // No worker may still be running a job on a picture that is about to be freed, and the sound
  // thread no longer walks the sound tree.
  ResetWorkerPool();
  ResetSoundSystem();
  // The scheduler's current task lives in the task tree: forget it before the tree goes.
  ResetScheduler();
  ResetBoundArgs();
  ReleaseSystemObjects();
  // Window records and the renderer's read-back target point into the layer tree.
  ResetWindowState();
  ResetCpuFrame();
  ResetCompositor();
  ResetD3DLayers();
  ResetSaturationRoutine();
  ResetGifDecoder();
  ResetFrameSequenceDecoder();
  // The message text's layer lives in the layer tree.
  FreeMessageTextRecord();
  ResetFontSlots();
  // After the trees: freeing a picture lets go of its animated character through the binding.
  ResetEmoteBinding();
  ResetMovieState();
  ResetD3DContext();
  ResetTextureCount();
  ResetFlashHostState();

  ResetExprEval();
  ResetVariables();
  ResetSaveData();
  ResetScriptSet();
  ResetSysVarClocks();

  ResetPackIndex();
  ResetFileLocator();
  ResetAppendedData();
  ResetEngineConfig();
  ResetSettings();
  ResetStartupState();
  ResetDisplayState();
  ResetLoopState();
  ResetFramePacing();
  ResetPlatformState();
  ResetInputState();
  ResetShellIcons();
  ResetClipboard();
  ResetRegistry();
  FailAllocationAfter(0);

  // Last, so that nothing reported while freeing outlives the reset.
  ResetErrorTexts();
  ResetErrorReport();
  StopFlag = 0;
}

}  // namespace qv
