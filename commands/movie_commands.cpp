#include "commands/movie_commands.h"

#include <cstdio>
#include <string>

#include "foundation/error_numbers.h"
#include "foundation/error_report.h"
#include "foundation/file_io.h"
#include "foundation/sjis_text.h"
#include "foundation/window.h"
#include "media/movie_player.h"
#include "media/movie_state.h"
#include "script/bind_args.h"
#include "script/command_codes.h"
#include "script/scheduler.h"
#include "script/script_task.h"
#include "script/value_ops.h"
#include "script/variables.h"

namespace qv {

namespace {

// Combines the rectangle's arguments with the stored values; true for each one given.
void ApplyRectArgs(bool given[4]) {
  int32_t* fields[4] = {&gMovie.rect.x, &gMovie.rect.y, &gMovie.rect.width, &gMovie.rect.height};
  for (int i = 0; i < 4; ++i) {
    const BoundArg* arg = ArgById(kMoviePlayX + i);
    given[i] = arg != nullptr;
    if (arg)
      *fields[i] = static_cast<int32_t>(ApplyValueOp(arg->assign_op, *fields[i], arg->value));
  }
}

// Takes a new movie file: the rectangle's sides not given fill the whole image. 0, or -1 after
// the fatal report of a file that cannot be opened.
int TakeMovieFile(const std::string& script_name, const bool given[4]) {
  const std::string name = MovieFileName(script_name);
  const WindowRecord* main = gWindowRecords[0];
  if (!given[0]) gMovie.rect.x = 0;
  if (!given[1]) gMovie.rect.y = 0;
  if (!given[2]) gMovie.rect.width = main ? main->width : 0;
  if (!given[3]) gMovie.rect.height = main ? main->height : 0;
  // Only whether the file opens matters here; it is closed again at once.
  if (name.size() > kMovieNameBytes || !OpenOwnedFile(name, "rb")) {
    ReportScriptErrorF(kErrFileMissing, true, {name.c_str()});
    return -1;
  }
  CopySjisField(gMovie.file_name, sizeof gMovie.file_name, name);
  gMovie.playing = 0;
  return 0;
}

void ApplyVolume() {
  if (MovieBackend() == 1)
    SetMovieVolumeDShow(gMovie.volume);
  else
    SetMovieVolumeMci(gMovie.volume);
}

// The open in flight: the task whose play command started it waits on that command, while the
// frames go on, and reads the answer when it runs the command again. The task is known by its
// serial, not its address: a task removed meanwhile may leave its place to a new one.
struct MovieOpening {
  bool in_flight = false;  // begun, not yet finished
  bool answered = false;   // finished; the waiting command has not taken its answer yet
  uint64_t task_serial = 0;
  uint32_t instruction = 0;
  int answer = 0;  // the command's: 0, or -1 after a report
};
MovieOpening gOpening;

// What the command does with the answer of a DirectShow open: 0, or -1 after the report (not
// fatal).
int TakeOpenAnswer(int opened) {
  if (opened == kMovieOpenRefused) return 0;
  if (opened != 0) {
    ReportScriptError(opened == kMovieOpenNoName ? kErrMovieNoName : kErrMovieNotPlayed, false);
    return -1;
  }
  gMovie.playing = 1;
  return 0;
}

// The same for the MCI device: 1 opened (its volume is then set), 0 not.
int TakeMciAnswer(int opened) {
  if (opened == kMovieOpenRefused) return 0;
  // A device that did not open would leave the movie "playing" for ever: nothing ever ends it.
  gMovie.mci_open = static_cast<uint8_t>(opened);
  if (gMovie.mci_open != 1) {
    ReportScriptError(kErrMovieNotPlayed, false);
    return -1;
  }
  SetMovieVolumeMci(gMovie.volume);
  gMovie.playing = 1;
  return 0;
}

// Finishes the open in flight when its file has been read, or at once with WAIT. The video is
// placed by the view of the moment, so a window resized meanwhile shows it where it belongs.
// False while it is still opening.
bool FinishOpening(bool wait) {
  if (!gOpening.in_flight) return true;
  const MovieView view = CurrentMovieView();
  const bool dshow = MovieBackend() == 1;
  const int opened = dshow ? FinishMovieDShow(PlaceDShowMovie(gMovie.rect, view), wait)
                           : FinishMovieMci(PlaceMciMovie(gMovie.rect, view), wait);
  if (opened == kMovieOpenPending) return false;
  gOpening.in_flight = false;
  gOpening.answered = true;
  gOpening.answer = dshow ? TakeOpenAnswer(opened) : TakeMciAnswer(opened);
  return true;
}

// Every other movie command comes after the open in flight, as if the open had been done inside
// its play command.
void SettleOpening() { FinishOpening(true); }

// The play command that started the open, run again by its task: -1 (the task waits a frame and
// runs it again) while the file is still being read, then the open's answer. kNotWaiting for any
// other command.
constexpr int8_t kNotWaiting = 1;
int8_t ResumeWaitingPlay() {
  ScriptTask* task = CurrentTask.task;
  if (!gOpening.in_flight && !gOpening.answered) return kNotWaiting;
  if (!task || gOpening.task_serial != task->serial ||
      gOpening.instruction != CurrentTask.instruction)
    return kNotWaiting;
  if (!FinishOpening(false)) {
    task->next_instruction = CurrentTask.instruction;
    return -1;
  }
  gOpening.answered = false;
  gOpening.task_serial = 0;
  return static_cast<int8_t>(gOpening.answer);
}

// 0 playing (or refused because the run is ending: nothing plays and nothing is wrong), -1 after
// the (not fatal) report of a movie that cannot play, or while the movie opens (the task runs the
// command again next frame).
int StartMovie() {
  const bool dshow = MovieBackend() == 1;
  const int begun =
      dshow ? BeginMovieDShow(gMovie.file_name, PlaceDShowMovie(gMovie.rect, CurrentMovieView()),
                              gMovie.volume)
            : BeginMovieMci(gMovie.file_name);
  if (begun != kMovieOpenPending) return dshow ? TakeOpenAnswer(begun) : TakeMciAnswer(begun);
  gOpening = {true, false, CurrentTask.task ? CurrentTask.task->serial : 0, CurrentTask.instruction,
              0};
  return ResumeWaitingPlay();
}

void WriteResult(int64_t value) {
  if (const BoundArg* out = ArgById(kMovieQueryResult))
    VarSetIntElement(out->variable, out->element, value);
}

}  // namespace

int8_t CmdMoviePlay() {
  if (const int8_t waited = ResumeWaitingPlay(); waited != kNotWaiting) return waited;
  if (BindCommandArgs(kCmdCodeMoviePlay) != 0) return -1;
  SettleOpening();
  bool given[4] = {};
  ApplyRectArgs(given);
  if (const BoundArg* file = ArgById(kMoviePlayFile)) {
    if (TakeMovieFile(file->text, given) != 0) return -1;
  }
  if (const BoundArg* volume = ArgById(kMoviePlayVolume)) {
    gMovie.volume = ClampMovieVolume(volume->value);
    ApplyVolume();
  }
  if (const BoundArg* play = ArgById(kMoviePlaySwitch)) {
    if (play->value == 1) return StartMovie() == 0 ? 0 : -1;
    if (play->value == 0) {
      if (MovieBackend() == 1)
        StopGraphMovie();
      else
        StopMciMovie();
      gMovie.playing = 0;
    }
  }
  return 0;
}

int8_t CmdMovieStop() {
  if (BindCommandArgs(kCmdCodeMovieStop) != 0) return -1;
  SettleOpening();
  if (MovieBackend() == 1)
    ReleaseMovieGraph();
  else
    CloseMciMovie();
  gMovie.file_name[0] = '\0';
  gMovie.playing = 0;
  gMovie.volume = kMovieFullVolume;
  gMovie.mci_open = 0;
  return 0;
}

int8_t CmdMovieQuery() {
  if (BindCommandArgs(kCmdCodeMovieQuery) != 0) return -1;
  const int64_t values[] = {gMovie.playing,    gMovie.rect.x,      gMovie.rect.y,
                            gMovie.rect.width, gMovie.rect.height, gMovie.volume};
  for (uint32_t id = kMovieQueryPlaying; id <= kMovieQueryVolume; ++id) {
    if (ArgById(id)) {
      WriteResult(values[id]);
      return 0;
    }
  }
  if (const BoundArg* probe = ArgById(kMovieQueryProbe)) WriteResult(ProbeMpegFile(probe->text));
  return 0;
}

}  // namespace qv
