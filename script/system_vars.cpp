/*
 * Answers reads of system variables through three tables of getters, for integers, floats and
 * strings, indexed by variable number. RegisterSysVarGetters fills them with defaults and then
 * with the getters defined here; later registrations replace single entries or ranges. The
 * SysVarGet functions check the number and pass it on with the index, so one getter can serve a
 * run of numbers by subtracting the first. StartSystemClocks has to run before the start time and
 * the game timers are meaningful.
 */
#include "script/system_vars.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/frame_pacing.h"
#include "foundation/key_counters.h"
#include "foundation/main_loop.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "foundation/writable_probe.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "script/expr_eval.h"
#include "script/scheduler.h"
#include "script/script_data.h"
#include "script/script_loader.h"
#include "script/script_task.h"
#include "script/variables.h"

namespace qv {

SysVarClocks gSysVarClocks;
// Static storage leaves the entries null until RegisterSysVarGetters runs; until then the
// SysVarGet functions answer 0 or empty text.
std::array<SysVarIntGetter, kSystemVariableCount> gSysVarIntGetters;
std::array<SysVarStringGetter, kSystemVariableCount> gSysVarStringGetters;

void ResetSysVarClocks() { gSysVarClocks = SysVarClocks(); }

namespace {

struct SysVarGetterTables {
  std::array<SysVarFloatGetter, kSystemVariableCount> floats;
  std::array<SysVarStringSetter, kSystemVariableCount> string_setters;
};

SysVarGetterTables SysVarGetters;

// The defaults serve a number that has no getter of the kind asked for: variable 10 has only a
// float getter, so read as an integer it gives 0.
int64_t DefaultInt(uint32_t, int64_t) { return 0; }
double DefaultFloat(uint32_t, int64_t) { return 0.0; }
void DefaultString(uint32_t, int64_t, char* buffer, size_t) { buffer[0] = '\0'; }

void CopyText(char* buffer, size_t capacity, const char* text, size_t length) {
  CopyTextCut(buffer, capacity, text, length);
}
void CopyText(char* buffer, size_t capacity, const std::string& text) {
  CopyTextCut(buffer, capacity, text.data(), text.size());
}
// A null text leaves the buffer as it was. That reads as empty because SysVarGetString has already
// put a terminator at its start.
void CopyText(char* buffer, size_t capacity, const char* text) {
  if (text) CopyTextCut(buffer, capacity, text, std::strlen(text));
}

uint32_t NowMs() { return SystemFrameClock().now_ms(); }

// Values the foundation keeps: the input layer's key counters, the dropped files, the window
// records and the window procedure's events, the system's capabilities and the settings.

// The key state counter of a key code: 1 on a press, counting while held, -1 on release; 0 for a
// code outside the key table.
int64_t KeyStateCounter(int64_t code) { return KeyCounter(code); }
int64_t KeyPresses(int64_t code) { return static_cast<int64_t>(KeyPressCount(code)); }
// The window procedure replaces the dropped names under the EngineLock.
int64_t DroppedFileCount() {
  std::lock_guard<std::mutex> guard(EngineLock);
  return DroppedFiles.count;
}
// Window w's cursor position in its picture's coordinates, from its window record.
int64_t WindowCursorX(int w) { return gWindowRecords[w] ? gWindowRecords[w]->cursor_x : 0; }
int64_t WindowCursorY(int w) { return gWindowRecords[w] ? gWindowRecords[w]->cursor_y : 0; }
// The window procedure's event values.
int64_t WindowEventValue(uint32_t n) {
  // The cases match the numbers RegisterSysVarGetters gives to EventValue, so a new event value
  // needs an entry in both places.
  switch (n) {
    case 117:
      return gWindowEvents.maximize_request;
    case 118:
      return gWindowEvents.minimize_request;
    case 119:
      return gWindowEvents.close_request;
    case 120:
      return gWindowEvents.title_double_click;
    case 132:
      return gWindowEvents.menu_command_id;
    case 145:
      return gWindowEvents.last_key_down;
    case 146:
      return gWindowEvents.last_mouse_button;
  }
  return 0;
}
// The DirectX major version found at start-up.
int64_t DirectXMajorVersion() {
  // The field may not be filled in before this wait returns, so the order of the two lines
  // matters.
  WaitForDirectXVersion();
  return gSystemCaps.directx_major;
}
// 1 when the layer tree is drawn with Direct3D.
int64_t Direct3DDrawing() { return gSettings.gpu_layer_drawing; }

// Indices come unchecked from the evaluator's push; the joystick arithmetic wraps instead of
// overflowing, and any code it gives only reaches the key layer's own bounds check.
int64_t Wrapped(uint64_t value) { return static_cast<int64_t>(value); }

// Looks the key code up in the table that came with the command definitions. Callers pass a
// difference of unsigned numbers, so a number below its base wraps to a huge value and fails the
// same test, giving 0.
int64_t NamedKeyCode(uint32_t byte) {
  return byte < kNamedKeys ? gScripts.defs.key_table[byte] : 0;
}
// Each joystick owns a block of kJoystickKeyCodes codes that begins with its four directions.
// Joystick 1, direction 2 gives kJoystickFirstKeyCode + kJoystickKeyCodes + 2.
int64_t JoystickDirectionCode(int64_t joystick, uint32_t direction) {
  return Wrapped(static_cast<uint64_t>(kJoystickFirstKeyCode) +
                 static_cast<uint64_t>(kJoystickKeyCodes) * static_cast<uint64_t>(joystick) +
                 direction);
}
// Button i mod 32 of joystick i div 32, both rounded toward zero as the scripts expect.
int64_t JoystickButtonCode(int64_t i) {
  // The 4 steps over the directions at the start of the block. With 32 buttons to a joystick, i =
  // 37 is button 5 of joystick 1; i = -1 has quotient 0 and remainder -1, which gives
  // kJoystickFirstKeyCode + 3.
  return Wrapped(static_cast<uint64_t>(kJoystickFirstKeyCode + 4) +
                 static_cast<uint64_t>(kJoystickKeyCodes) *
                     static_cast<uint64_t>(i / kJoystickButtons) +
                 static_cast<uint64_t>(i % kJoystickButtons));
}

int64_t KeyState(uint32_t, int64_t i) { return i >= 1 ? KeyStateCounter(i) : 0; }
// Subtracting the first number of the range gives the position in the key table: variable 150
// reads entry 3.
int64_t NamedKeyState(uint32_t n, int64_t) { return KeyStateCounter(NamedKeyCode(n - 147)); }
int64_t JoystickDirectionState(uint32_t n, int64_t i) {
  return KeyStateCounter(JoystickDirectionCode(i, n - 276));
}
int64_t JoystickButtonState(uint32_t, int64_t i) { return KeyStateCounter(JoystickButtonCode(i)); }
int64_t NamedKeyPresses(uint32_t n, int64_t) { return KeyPresses(NamedKeyCode(n - 281)); }
int64_t JoystickDirectionPresses(uint32_t n, int64_t i) {
  return KeyPresses(JoystickDirectionCode(i, n - 410));
}
int64_t JoystickButtonPresses(uint32_t, int64_t i) { return KeyPresses(JoystickButtonCode(i)); }
int64_t NamedKeyCodeOf(uint32_t n, int64_t) { return NamedKeyCode(n - 415); }
int64_t JoystickDirectionCodeOf(uint32_t n, int64_t i) { return JoystickDirectionCode(i, n - 543); }
int64_t JoystickButtonCodeOf(uint32_t, int64_t i) { return JoystickButtonCode(i); }

}  // namespace

// Works out which key code a key variable refers to and whether it reads the press count or the
// state counter, without reading either. For other numbers it returns false with *press_count
// written and *code untouched. The ranges repeat those in RegisterSysVarGetters and have to change
// together with them.
bool SysVarKeyTarget(uint32_t n, int64_t e, int64_t* code, bool* press_count) {
  *press_count = n >= 281 && n <= 414;
  // So 281 becomes 147, 410 becomes 276 and 414 becomes 280, and one set of tests serves both
  // kinds.
  const uint32_t m = *press_count ? n - 134 : n;  // the press counts mirror the counters
  if (n == 144) {
    *code = e >= 1 ? e : -1;
  } else if (m >= 147 && m <= 275) {
    *code = NamedKeyCode(m - 147);
  } else if (m >= 276 && m <= 279) {
    *code = JoystickDirectionCode(e, m - 276);
  } else if (m == 280) {
    *code = JoystickButtonCode(e);
  } else {
    return false;
  }
  return true;
}

namespace {

int64_t TimeField(const LocalTime& t, int64_t field) {
  // The order here is what scripts index by, so it must not change: 0 is the year, 3 the day of
  // the week, 7 the milliseconds.
  const int32_t fields[] = {t.year, t.month,  t.day,    t.day_of_week,
                            t.hour, t.minute, t.second, t.milliseconds};
  return field >= 0 && field < 8 ? fields[field] : 0;
}

int64_t DateTime(uint32_t, int64_t i) {
  // Indices 8 to 15 repeat the eight fields for the start time: 12 is field 4, the hour at start.
  // The current time is taken anew on each read, so two fields read one after the other can come
  // from either side of a tick.
  if (i >= 8 && i <= 15) return TimeField(gSysVarClocks.start_time, i - 8);
  if (i < 0 || i > 7) return 0;
  LocalTime now;
  LocalTimeNow(&now);
  return TimeField(now, i);
}

// Index 0 is the raw millisecond clock and index i from 1 up is game timer i - 1, so index 1 reads
// the same timer as variable 111. ReadGameTimer answers 0 for timers that do not exist.
int64_t Clock(uint32_t, int64_t i) { return i == 0 ? NowMs() : ReadGameTimer(i - 1); }
int64_t GameTimer0(uint32_t, int64_t) { return ReadGameTimer(0); }

int64_t OsVersion(uint32_t, int64_t) { return gStartup.os_version_code; }
int64_t DirectXVersion(uint32_t, int64_t) { return DirectXMajorVersion(); }
int64_t SoundSwitchedOn(uint32_t, int64_t) { return gEngineConfig.sound_switch != 0; }

int64_t Memory(uint32_t n, int64_t) {
  MemoryStatus status;
  ReadMemoryStatus(&status);
  if (n == 5) return static_cast<int64_t>(status.total_bytes);
  if (n == 6) return status.load_percent;
  // Number 7, the last of the three registered for this getter.
  return static_cast<int64_t>(status.available_bytes);
}

int64_t WorkingFolderReadOnly(uint32_t, int64_t) { return WorkingFolderReadOnlyAnswer(); }
int64_t DebugMode(uint32_t, int64_t) { return gEngineConfig.debug_mode; }
int64_t CommandArgCount(uint32_t, int64_t) { return gCommandArgs.count; }
int64_t DroppedFileNumber(uint32_t, int64_t) { return DroppedFileCount(); }
int64_t Always999(uint32_t, int64_t) { return 999; }
int64_t DataVersion(uint32_t, int64_t) { return kDataVersion; }
int64_t FrameCalls(uint32_t, int64_t) { return static_cast<int64_t>(gLoop.frame_call_count); }
int64_t SchedulerPasses(uint32_t, int64_t) {
  return static_cast<int64_t>(gLoop.scheduler_pass_count);
}
int64_t SaveLocation(uint32_t, int64_t) { return gSettings.save_location; }
int64_t GpuDrawing(uint32_t, int64_t) { return Direct3DDrawing(); }
int64_t ColourDepth(uint32_t, int64_t) { return gSystemCaps.colour_depth; }
int64_t ScreenWidth(uint32_t, int64_t) { return gSystemCaps.screen_width; }
int64_t ScreenHeight(uint32_t, int64_t) { return gSystemCaps.screen_height; }
int64_t EventValue(uint32_t n, int64_t) { return WindowEventValue(n); }
int64_t ScriptSwitch(uint32_t, int64_t) { return gSettings.script_switch; }
int64_t ScriptCount(uint32_t, int64_t) { return gScripts.header.script_count; }
int64_t TaskCount(uint32_t, int64_t) { return gObjects.tasks.root.child_count; }
// Window 0 has two numbers for each axis: 133 and 134 (x), 138 and 139 (y); windows 1..3 follow.
int64_t CursorX(uint32_t n, int64_t) {
  // 135 gives window 1 and 137 window 3, the last number registered; there is no check here for
  // larger ones.
  return WindowCursorX(n <= 134 ? 0 : static_cast<int>(n) - 134);
}
int64_t CursorY(uint32_t n, int64_t) {
  return WindowCursorY(n <= 139 ? 0 : static_cast<int>(n) - 139);
}
double Pi(uint32_t, int64_t) { return 3.141592653589793; }

// Null while no task is current, which each caller has to test for.
const ScriptTask* RunningTask() { return CurrentTask.task; }

int64_t LoopCounter(uint32_t, int64_t) {
  const ScriptTask* task = RunningTask();
  // Loop frame k belongs to the loop opened at depth k, so the innermost is the one below the
  // depth.
  if (!task || task->loop_depth < 1 || task->loop_depth > kMaxFrameDepth) return 0;
  const LoopFrame* frame = task->loop_frames[task->loop_depth - 1];
  return frame ? frame->counter : 0;
}

// Task parameters are entries 1..16; an index beyond the arrays reads the default rather than
// the task record's neighbouring fields.
bool InTask(int64_t i) { return i >= 0 && i < kTaskParameters; }
int64_t TaskIntParam(uint32_t, int64_t i) {
  const ScriptTask* task = RunningTask();
  return task && InTask(i) ? task->int_params[i] : 0;
}
double TaskFloatParam(uint32_t, int64_t i) {
  const ScriptTask* task = RunningTask();
  return task && InTask(i) ? task->double_params[i] : 0.0;
}
void TaskStringParam(uint32_t, int64_t i, char* buffer, size_t capacity) {
  const ScriptTask* task = RunningTask();
  if (task && InTask(i)) CopyText(buffer, capacity, task->string_params[i]);
}

void TaskName(uint32_t, int64_t, char* buffer, size_t capacity) {
  const ObjectNode* node = CurrentTask.node;
  if (node && node->name) CopyText(buffer, capacity, node->name, node->name_length);
}

void CommandArg(uint32_t, int64_t i, char* buffer, size_t capacity) {
  if (i >= 0 && i < kMaxCommandArgs) CopyText(buffer, capacity, gCommandArgs.args[i]);
}

void DroppedFile(uint32_t, int64_t i, char* buffer, size_t capacity) {
  {
    // Held over both the test and the copy, since the names could otherwise be replaced between
    // them.
    std::lock_guard<std::mutex> guard(EngineLock);
    if (i >= 0 && i < DroppedFiles.count && static_cast<size_t>(i) < DroppedFiles.names.size()) {
      CopyText(buffer, capacity, DroppedFiles.names[static_cast<size_t>(i)].data());
      return;
    }
  }
  // Reported after the inner scope has released EngineLock, so the window procedure is not kept
  // waiting for the lock while the error is handled.
  ReportScriptError(kErrIndexBeyondDimension, true);
}

// 103 the data folder, 104 the working folder, 105 the save folder, 106 AppData, 107 My Documents.
void Folder(uint32_t n, int64_t, char* buffer, size_t capacity) {
  // The order of the list is the order of the numbers. The index n - 103 is not checked, so this
  // getter may be registered for 103 to 107 only.
  const std::string* folders[] = {&gPaths.data_folder, &gPaths.working_folder,
                                  &gSettings.save_folder, &gPaths.appdata_folder,
                                  &gPaths.documents_folder};
  CopyText(buffer, capacity, *folders[n - 103]);
}

// 128 the layer tree, 129 the sound tree, 130 the task tree, 131 the menu tree.
void CurrentFolder(uint32_t n, int64_t, char* buffer, size_t capacity) {
  // As with the folders, position follows number and n must lie in 128 to 131.
  const ObjectTree* trees[] = {&gObjects.layers, &gObjects.sounds, &gObjects.tasks,
                               &gObjects.menus};
  CopyText(buffer, capacity, trees[n - 128]->current_folder);
}

void OneByteText(uint32_t, int64_t index, char* buffer, size_t capacity) {
  buffer[0] = '\0';
  // One character and its terminator need two bytes; a smaller buffer keeps the empty text.
  if (capacity < 2) return;
  // Only the low eight bits count: 321 (0x141) gives the byte 0x41, and -1 gives 0xFF. An index of
  // 0 gives empty text, because the byte is itself a terminator.
  buffer[0] = static_cast<char>(static_cast<uint64_t>(index) & 0xFF);
  buffer[1] = '\0';
}

// The script variable that a reference code names, or null: references to system variables and
// to numbers outside the table name nothing. A named element becomes the evaluator's last variable,
// so a command can write through the reference.
const Variable* Dereference(int64_t code, uint32_t* number, int64_t* element) {
  // The high 32 bits are the variable number and the low 32 bits the element: 4294967296003 is
  // 1000 * 2^32 + 3, so variable 1000, element 3. The element is therefore never negative. Both
  // outputs are written even when the result is null.
  const uint64_t bits = static_cast<uint64_t>(code);
  *number = static_cast<uint32_t>(bits >> 32);
  *element = static_cast<int64_t>(bits & 0xFFFFFFFFu);
  if (*number < kFirstScriptVariable) return nullptr;
  const Variable* v = FindVariable(*number);
  if (v) ExprSetLastVariable(*number, *element);
  return v;
}

// Integer and float variables can each be read through the other's getter, with a conversion. A
// string variable reads as 0 here, and DerefString gives empty text for a number.
int64_t DerefInt(uint32_t, int64_t code) {
  uint32_t number;
  int64_t element;
  const Variable* v = Dereference(code, &number, &element);
  if (!v) return 0;
  if (v->type == kVarTypeInt) return VarGetIntElement(number, element);
  if (v->type == kVarTypeFloat) return TruncateToInt64(VarGetFloatElement(number, element));
  return 0;
}

double DerefFloat(uint32_t, int64_t code) {
  uint32_t number;
  int64_t element;
  const Variable* v = Dereference(code, &number, &element);
  if (!v) return 0.0;
  if (v->type == kVarTypeInt) return static_cast<double>(VarGetIntElement(number, element));
  if (v->type == kVarTypeFloat) return VarGetFloatElement(number, element);
  return 0.0;
}

void DerefString(uint32_t, int64_t code, char* buffer, size_t capacity) {
  uint32_t number;
  int64_t element;
  // Emptied before the checks, so the early return below leaves a valid empty text.
  buffer[0] = '\0';
  const Variable* v = Dereference(code, &number, &element);
  if (!v || v->type != kVarTypeString) return;
  CopyText(buffer, capacity, VarGetStringElement(number, element));
}

// Splits the code itself instead of calling Dereference, so asking for a type does not change the
// evaluator's last variable. The answer is 0 for a system variable or a number outside the table.
int64_t DerefType(uint32_t, int64_t code) {
  const uint32_t number = static_cast<uint32_t>(static_cast<uint64_t>(code) >> 32);
  if (number < kFirstScriptVariable) return 0;
  const Variable* v = FindVariable(number);
  return v ? v->type : 0;
}

// Both ends are included. The second test cuts the range at the table's end and also stops the
// loop when last is the highest 32-bit value; a first above last sets nothing.
template <typename Table, typename Getter>
void SetRange(Table& table, uint32_t first, uint32_t last, Getter getter) {
  for (uint32_t n = first; n <= last && n < kSystemVariableCount; ++n) table[n] = getter;
}

}  // namespace

void StartSystemClocks() {
  LocalTimeNow(&gSysVarClocks.start_time);
  // One reading serves all timers, so they start exactly level. The stop time equals the base, so
  // a timer that is marked stopped reads 0 until its stop time is moved.
  const uint32_t now = NowMs();
  for (int t = 0; t < kSysVarGameTimers; ++t) {
    gScheduler.timer_running[t] = 1;
    gScheduler.timer_base[t] = now;
    gSysVarClocks.timer_stop_time[t] = now;
  }
}

int64_t ReadGameTimer(int64_t t) {
  if (t < 0 || t >= kSysVarGameTimers) return 0;
  // Milliseconds of a 32-bit clock: the difference wraps as the clock does, after 49.7 days.
  const uint32_t end = gScheduler.timer_running[t] ? NowMs() : gSysVarClocks.timer_stop_time[t];
  // Unsigned subtraction stays right across the wrap: base 0xFFFFFF00 and end 0x00000100 give
  // 0x200, which is 512 ms.
  return static_cast<uint32_t>(end - gScheduler.timer_base[t]);
}

// Refills the tables from the start, which discards getters and setters registered earlier, so it
// has to run before other registrations.
void RegisterSysVarGetters() {
  auto& ints = gSysVarIntGetters;
  auto& floats = SysVarGetters.floats;
  auto& strings = gSysVarStringGetters;
  // No setter is put in afterwards, so SysVarSetterOf answers null until RegisterSysVarSetter is
  // called.
  SysVarGetters.string_setters.fill(nullptr);
  ints.fill(DefaultInt);
  floats.fill(DefaultFloat);
  strings.fill(DefaultString);

  ints[0] = DateTime;
  ints[1] = Clock;
  ints[2] = OsVersion;
  ints[3] = DirectXVersion;
  ints[4] = SoundSwitchedOn;
  SetRange(ints, 5, 7, Memory);
  ints[9] = WorkingFolderReadOnly;
  ints[11] = DebugMode;
  ints[13] = CommandArgCount;
  ints[15] = DroppedFileNumber;
  ints[48] = LoopCounter;
  ints[49] = Always999;
  ints[kSysVarDerefInt] = DerefInt;
  ints[67] = TaskIntParam;
  ints[kSysVarDerefType] = DerefType;
  ints[108] = DataVersion;
  ints[109] = FrameCalls;
  ints[110] = SchedulerPasses;
  ints[111] = GameTimer0;
  ints[112] = SaveLocation;
  ints[113] = GpuDrawing;
  ints[114] = ColourDepth;
  ints[115] = ScreenWidth;
  ints[116] = ScreenHeight;
  SetRange(ints, 117, 120, EventValue);
  ints[121] = ScriptSwitch;
  ints[124] = ScriptCount;
  ints[126] = TaskCount;
  ints[132] = EventValue;
  SetRange(ints, 133, 137, CursorX);
  SetRange(ints, 138, 142, CursorY);
  ints[144] = KeyState;
  SetRange(ints, 145, 146, EventValue);
  // From here three blocks of key variables follow: states from 147, press counts from 281 and key
  // codes from 415. The press counts lie exactly 134 above the states, which SysVarKeyTarget
  // relies on. The code block has 128 named keys where the others have 129, so its joystick
  // entries start at 543, only 133 above 410.
  SetRange(ints, 147, 275, NamedKeyState);
  SetRange(ints, 276, 279, JoystickDirectionState);
  ints[280] = JoystickButtonState;
  SetRange(ints, 281, 409, NamedKeyPresses);
  SetRange(ints, 410, 413, JoystickDirectionPresses);
  ints[414] = JoystickButtonPresses;
  SetRange(ints, 415, 542, NamedKeyCodeOf);
  SetRange(ints, 543, 546, JoystickDirectionCodeOf);
  ints[kLastIntSystemVariable] = JoystickButtonCodeOf;

  // The three tables are independent and a number means something only in the kind it was
  // registered for: 67, 68 and 69 are the task parameters as integer, float and string.
  floats[10] = Pi;
  floats[kSysVarDerefFloat] = DerefFloat;
  floats[68] = TaskFloatParam;

  strings[12] = CommandArg;
  strings[14] = DroppedFile;
  strings[kSysVarDerefString] = DerefString;
  strings[69] = TaskStringParam;
  SetRange(strings, 103, 107, Folder);
  strings[125] = TaskName;
  strings[127] = OneByteText;
  SetRange(strings, 128, 131, CurrentFolder);
}

// A null getter puts the default back instead of leaving a null entry. The overloads differ only
// in the getter's type, so a bare nullptr is ambiguous and the null has to be typed.
void RegisterSysVarGetterRange(uint32_t first, uint32_t last, SysVarIntGetter getter) {
  SetRange(gSysVarIntGetters, first, last, getter ? getter : DefaultInt);
}
void RegisterSysVarGetterRange(uint32_t first, uint32_t last, SysVarFloatGetter getter) {
  SetRange(SysVarGetters.floats, first, last, getter ? getter : DefaultFloat);
}
void RegisterSysVarGetterRange(uint32_t first, uint32_t last, SysVarStringGetter getter) {
  SetRange(gSysVarStringGetters, first, last, getter ? getter : DefaultString);
}
void RegisterSysVarGetter(uint32_t number, SysVarIntGetter getter) {
  RegisterSysVarGetterRange(number, number, getter);
}
void RegisterSysVarGetter(uint32_t number, SysVarFloatGetter getter) {
  RegisterSysVarGetterRange(number, number, getter);
}
void RegisterSysVarGetter(uint32_t number, SysVarStringGetter getter) {
  RegisterSysVarGetterRange(number, number, getter);
}

// Unlike a getter, a null setter is stored as it is and means that the variable has none. A number
// outside the table is ignored.
void RegisterSysVarSetter(uint32_t number, SysVarStringSetter setter) {
  if (number < kSystemVariableCount) SysVarGetters.string_setters[number] = setter;
}

SysVarStringSetter SysVarSetterOf(uint32_t number) {
  return number < kSystemVariableCount ? SysVarGetters.string_setters[number] : nullptr;
}

// The number is tested before it indexes the table, and then handed to the getter, which may be
// shared by several numbers.
int64_t SysVarGetInt(uint32_t number, int64_t index) {
  if (number >= kSystemVariableCount || !gSysVarIntGetters[number]) return 0;
  return gSysVarIntGetters[number](number, index);
}

double SysVarGetFloat(uint32_t number, int64_t index) {
  if (number >= kSystemVariableCount || !SysVarGetters.floats[number]) return 0.0;
  return SysVarGetters.floats[number](number, index);
}

int SysVarGetString(uint32_t number, int64_t index, char* buffer, size_t capacity) {
  // Nothing can be written without room for a terminator, and DefaultString writes one without
  // looking at the capacity.
  if (capacity == 0) return 0;
  // Getters that find nothing to copy return without writing, and this is what makes their answer
  // empty text rather than the buffer's old content.
  buffer[0] = '\0';
  if (number >= kSystemVariableCount || !gSysVarStringGetters[number]) return 0;
  gSysVarStringGetters[number](number, index, buffer, capacity);
  return 0;
}

}  // namespace qv
