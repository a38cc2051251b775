#include "app/startup_sequence.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/display_modes.h"
#include "app/frame.h"
#include "app/menu_bar.h"
#include "app/shell.h"
#include "app/system_report.h"
#include "app/world.h"
#include "foundation/compiler_link.h"
#include "foundation/crt_random.h"
#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_locator.h"
#include "foundation/file_read_ahead.h"
#include "foundation/frame_pacing.h"
#include "foundation/key_counters.h"
#include "foundation/main_loop.h"
#include "foundation/mersenne_twister.h"
#include "foundation/message_box.h"
#include "foundation/pack_index.h"
#include "foundation/settings.h"
#include "foundation/sjis_text.h"
#include "foundation/startup.h"
#include "foundation/startup_timeline.h"
#include "foundation/window.h"
#include "foundation/writable_probe.h"
#include "graphics/blend_jobs.h"
#include "graphics/codecs/qcg_decoder.h"
#include "graphics/compositor.h"
#include "graphics/kernels/blend_kernels.h"
#include "graphics/kernels/blend_tables.h"
#include "graphics/kernels/box_downscale.h"
#include "graphics/kernels/row_ops.h"
#include "graphics/kernels/scale_jobs.h"
#include "graphics/worker_pool.h"
#include "input/input.h"
#include "media/emote_binding.h"
#include "media/emote_player.h"
#include "media/flash_host.h"
#include "media/movie_player.h"
#include "media/sound_device.h"
#include "media/sound_system.h"
#include "render/d3d_context.h"
#include "render/d3d_layers.h"
#include "render/texture_count.h"
#include "script/engine_tables.h"
#include "script/save_data.h"
#include "script/scheduler.h"
#include "script/script_loader.h"
#include "script/system_vars.h"
#include "script/variable_dump.h"
#include "system/directx_version.h"
#include "text/fonts.h"
#include "text/message_text.h"

namespace qv {

namespace {

bool gInitEngineDone = false;

// Sound: required and failing ends start-up; otherwise the game runs without it.
int StartSound() {
  if (gEngineConfig.sound_switch == 0) return 0;
  if (InitDirectSound() == 0) {
    gEngineConfig.sound_switch = 1;
    return 0;
  }
  const bool required = gEngineConfig.sound_switch == 2;
  gEngineConfig.sound_switch = 0;
  return required ? -1 : 0;
}

// What the sound thread's focus pause reads at every tick (single bytes the frame thread writes).
SoundFocusInputs ReadSoundFocus() {
  SoundFocusInputs in;
  in.run_while_inactive = gScheduler.run_while_inactive;
  in.engine_paused = gScheduler.paused;
  in.window_active = gWindowRecords[0] ? gWindowRecords[0]->active : 1;
  return in;
}

// Direct3D last: a device that cannot be set up (1) leaves the game drawing on the processor; a
// failure that leaves no capture target (-1) ends the run.
int StartDirect3D() {
  if (!gSettings.gpu_layer_drawing && !gSettings.gpu_mode_selected) return 0;
  int result = InitDirect3D();
  if (result == 0) return 0;
  // Whatever the set-up made goes now, while the flags still say what exists: with them cleared
  // shutdown no longer releases Direct3D.
  ReleaseAllDirect3D();
  gSettings.screen_filter = 0;
  if (result == 1) {
    GpuFallback();
    return 0;
  }
  SwitchToProcessorDrawing();
  StopFlag = 1;
  return -1;
}

// Window 0's picture and client at the configured size, and the CPU frame it is drawn into.
void SizeMainWindow() {
  const Size32 configured{gEngineConfig.client_width, gEngineConfig.client_height};
  gDisplay.full_screen_colour_depth = gSystemCaps.colour_depth;
  Size32 frame;
  FrameSizeFor(configured.width, configured.height, gSystemCaps.screen_width,
               gSystemCaps.screen_height, &frame.width, &frame.height);
  SetMainWindowSize({configured, configured, frame});
  ReallocFrameBuffer();  // a failure is reported as fatal; the stopped run then ends by itself
}

int OpenMainWindow() {
  WindowRecord* record = gWindowRecords[0];
  record->shown = static_cast<int8_t>(gEngineConfig.show_after_first_frame);
  SetupWindowRecord(record, gEngineConfig.title);
  WindowExists[0] = 1;
  if (CreateMainWindow(record) != 0) {
    ShowMessageBox("エラー", "ウィンドウが生成できませんでした。", kMbOk);
    return -1;
  }
  return 0;
}

// Waits for a thread's ended byte (255 = never started) while keeping the windows answering.
void WaitForThreadEnd(const uint8_t& ended) {
  const FrameClock clock = SystemFrameClock();
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(EngineLock);
      if (ended != 0) return;
    }
    PumpPendingMessages();
    clock.sleep_ms(1);
  }
}

}  // namespace

void InitEngine() {
  if (gInitEngineDone) return;
  gInitEngineDone = true;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  SeedCrtRandom(static_cast<uint32_t>(std::time(nullptr)));
  SeedMersenneTwister(StartupRandomSeed());
  StartBuildingBlendLookupTables();
  FillBlendKernelTable();
  RegisterBlendJobs();
  RegisterScaleJobs();
  RegisterBoxDownscaleJob();
  RegisterQcgJobs();
  InitEngineTables();
  StartDirectXVersionCheck(FindDirectXMajorVersion);
  RegisterKeyCounterOps();
  // Without its record no message text can be shown: the run is stopped and ends by itself.
  if (CreateMessageTextRecord() != 0) ReportError(kErrOutOfMemory, true);
  InitFontCatalogue();  // a failure is reported as fatal; the stopped run then ends by itself
}

int InitApplication() {
  LoadSettingsFile();
  TimelineMark("LoadSettingsFile");
  SelectSaveFolder();
  TimelineMark("SelectSaveFolder");
  SetupRowOpTable();
  TimelineMark("SetupRowOpTable");
  QuerySystemCaps();
  TimelineMark("QuerySystemCaps");
  EnumMonitors();
  TimelineMark("EnumMonitors");
  if (OsTooOld(gStartup.os_version_code)) {
    ShowMessageBox("エラー", "Windows95/NT3.5/NT4 では起動できません。", kMbOk);
    return -1;
  }
  BuildPackNameTableAndScriptKey(&gDataKeys);
  TimelineMark("BuildPackNameTableAndScriptKey");

  switch (ParseStartSwitch(gCommandArgs)) {
    case StartSwitch::kSettingsTool:
      StartSettingsTool();
      return -1;
    case StartSwitch::kLibraryNotices:
      ReportLibraryNotices();
      return -1;
    case StartSwitch::kNone:
      break;
  }

  // The device opens beside the steps up to StartSound, before the configuration says whether
  // sound is on: a device nobody asked for is dropped once it says no.
  StartOpeningSoundDevice();
  // The library's failure is shown at once but ends start-up only after the pack index.
  int qvsnp = LoadQvSnp();
  TimelineMark("LoadQvSnp");
  if (BuildPackIndex() != 0 || qvsnp != 0) return -1;
  TimelineMark("BuildPackIndex");

  // From here the data folder, not the program, names the instance.
  if (!gStartup.appended_data_present) {
    if (!TakeInstanceMutex(2, gPaths.folder_instance_name.c_str())) {
      ActivateRunningInstance(gPaths.instance_name.c_str());
      ReleaseInstanceMutexes();
      return -1;
    }
    ReleaseInstanceMutex(1);
    TimelineMark("TakeInstanceMutex");
  }

  if (gStartup.config_in_pack) {
    gPaths.working_folder = gPaths.data_folder;
  } else if (RunScriptCompiler() != 0) {
    return -1;
  } else {
    TimelineMark("RunScriptCompiler");
  }
  // The configuration and the script data are read from here on beside the steps up to their
  // own, the window's creation above all; whichever way start-up ends, the read-ahead ends too.
  struct EndsReadAhead {
    ~EndsReadAhead() { EndReadAhead(); }
  } read_ahead_scope;
  StartReadAhead([] {
    ReadFileAhead(kEngineConfigFile);
    ReadScriptDataAhead();
    TimelineMark("ReadAhead");
  });
  InitEngine();
  TimelineMark("InitEngine");
  ProbeWritable();  // runs beside the steps below on Windows; its answer is waited for when read
  TimelineMark("ProbeWritable");
  int required = CheckRequiredResource();
  if (required < 0 || required > 4) {
    ShowMessageBox("", "IDR miss.", kMbOk);
    return -1;
  }
  TimelineMark("CheckRequiredResource");
  InitCommonControlsLibrary();
  TimelineMark("InitCommonControlsLibrary");
  if (CreateWindowRecords() != 0) return -1;
  TimelineMark("CreateWindowRecords");
  WaitForReadAhead(kEngineConfigFile);
  if (LoadEngineConfig() != 0) return -1;
  TimelineMark("LoadEngineConfig");
  if (gEngineConfig.sound_switch == 0) DropOpeningSoundDevice();
  if (gSettings.disable_composition && gStartup.os_version_code >= 65) DisableDesktopComposition();

  SizeMainWindow();
  TimelineMark("SizeMainWindow");
  if (OpenMainWindow() != 0) return -1;
  TimelineMark("OpenMainWindow");
  SettleCursorAndInput();
  TimelineMark("SettleCursorAndInput");
  InitTimerResolution();
  TimelineMark("InitTimerResolution");
  PrepareMenuBar();  // its hidden window follows the first frame
  TimelineMark("PrepareMenuBar");
  WaitForBlendLookupTables();
  if (CreateSystemObjects(gEngineConfig.client_width, gEngineConfig.client_height) != 0 ||
      AttachMainWindowLayerRoot() != 0)
    return -1;
  TimelineMark("CreateSystemObjects");

  if (StartSound() != 0) return -1;
  TimelineMark("StartSound");
  gStartup.joysticks_present = InitJoysticks();
  TimelineMark("InitJoysticks");
  if (gStartup.os_version_code >= 65 || DataFileExists(gPaths.data_folder + "\\d3dx9_43.dll"))
    LoadEmoteDriver();
  TimelineMark("LoadEmoteDriver");
  if (gEmote.available) {
    gSettings.gpu_layer_drawing = 1;
    gSettings.gpu_mode_selected = 0;
    gSettings.display_mode_change = 0;
  }
  LoadOptionalLibraries();
  TimelineMark("LoadOptionalLibraries");
  if (gSettings.gpu_layer_drawing || gSettings.gpu_mode_selected) WriteSystemInfo();
  JoinReadAhead();
  const int script_data = LoadScriptData();
  EndReadAhead();  // its last files were the script data's
  if (script_data != 0) {
    RequestQuit();
    return 1;
  }
  TimelineMark("LoadScriptData");
  if (StartWorkerThreads() != 0) return -1;
  TimelineMark("StartWorkerThreads");
  gSoundSystem.focus = ReadSoundFocus;
  if (StartSoundSystem() != 0) return -1;
  TimelineMark("StartSoundSystem");
  StartEngineThread();
  TimelineMark("StartEngineThread");
  StartSystemClocks();  // the game timers count from here
  int direct3d = StartDirect3D();
  TimelineMark("StartDirect3D");
  return direct3d;
}

void ShutdownEngine() {
  StopFlag = 1;
  WaitForBlendLookupTables();
  WaitForWritableProbe();
  WaitForDirectXVersion();
  FlushTimeline();  // start-up ended before the first frame
  DumpVariablesToHeadlessLog();
  LogTextureCount();  // before the device and every tile with it are released
  WaitForThreadEnd(gStartup.sound_thread_ended);
  WaitForThreadEnd(gStartup.engine_thread_ended);
  StopWindowThread();
  JoinWorkerThreads();
  ReleaseEmotePlayers();
  if (gSettings.gpu_layer_drawing || gSettings.gpu_mode_selected) ReleaseAllDirect3D();
  ReleaseMovie();
  ReleaseDirectSound();
  DestroyMenus();
  LeaveFullScreen();
  RestoreCursor();
  EndTimerResolution();
  FreeGdiBuffers();
  FreeDnoBuffers(-1);
  ReleaseFlash();
  FreeQvSnp();
  FreeEmoteLibrary();
  FreeOptionalLibraries();
}

}  // namespace qv
