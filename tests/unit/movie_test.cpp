// Movies: the volume, probe, placement, graph-event and notification rules as tables, and the
// movie commands as scripts use them over the headless back-ends, whose verbs are read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/display_state.h"
#include "foundation/engine_config.h"
#include "foundation/engine_state.h"
#include "foundation/error_report.h"
#include "foundation/object_tree.h"
#include "foundation/settings.h"
#include "foundation/system_objects.h"
#include "foundation/window.h"
#include "media/flash_host.h"
#include "media/media_windows.h"
#include "media/movie_player.h"
#include "media/movie_state.h"
#include "script/script_task.h"
#include "script/variables.h"
#include "tests/unit/error_capture.h"
#include "tests/unit/script_engine_fixture.h"

namespace qv {
namespace {

TEST(MovieRules, Volumes) {
  struct Case {
    int64_t script;
    int32_t stored, dshow, mci;
  };
  const Case cases[] = {
      {0, 0, -10000, 0},   {1, 1, -9632, 3},   {128, 128, -1204, 500},    {256, 256, 0, 1000},
      {300, 256, 0, 1000}, {-5, 0, -10000, 0}, {INT64_MAX, 256, 0, 1000},
  };
  for (const Case& c : cases) {
    const int32_t v = ClampMovieVolume(c.script);
    EXPECT_EQ(v, c.stored) << c.script;
    EXPECT_EQ(DShowVolume(v), c.dshow) << c.script;
    EXPECT_EQ(MciVolume(v), c.mci) << c.script;
  }
}

TEST(MovieRules, MpegProbe) {
  struct Case {
    std::vector<uint8_t> bytes;
    int kind;
  };
  const Case cases[] = {
      {{0, 0, 1, 0xBA, 0x21}, 1},   {{0, 0, 1, 0xBA, 0x44}, 2},   {{0, 0, 1, 0xBA, 0x2F, 9}, 1},
      {{0, 0, 1, 0xBA, 0x7F}, 2},   {{0, 0, 1, 0xBA, 0x00}, 255}, {{0, 0, 1, 0xBA, 0xC4}, 255},
      {{0, 0, 1, 0xB3, 0x21}, 255}, {{0, 0, 1, 0xBA}, 255},       {{}, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProbeMpegBytes(c.bytes.data(), c.bytes.size()), c.kind) << c.bytes.size();
}

TEST(MovieRules, RectanglesScaleTheirCornerAndSizeLikeTheFrame) {
  struct Case {
    const char* name;
    MovieView view;
    MovieRect dshow, mci;
  };
  const MovieRect r{40, 30, 320, 240};
  const Case cases[] = {
      {"unscaled", {640, 480, 640, 480, 640, 480, 0, 0, 1}, {40, 30, 320, 240}, {40, 30, 320, 240}},
      {"doubled",
       {640, 480, 1280, 960, 1280, 960, 0, 0, 1},
       {80, 60, 640, 480},
       {80, 60, 640, 480}},
      {"maximised, centred",
       {640, 480, 1440, 1080, 1920, 1080, 240, 0, 1},
       {330, 67, 720, 540},
       {330, 67, 720, 540}},
      // Mode 2 fills the client with the frame; MCI fits the image's shape instead.
      {"filled",
       {640, 480, 1920, 1080, 1920, 1080, 0, 0, 2},
       {120, 67, 960, 540},
       {330, 67, 720, 540}},
      {"filled, tall client",
       {640, 480, 800, 1000, 800, 1000, 0, 0, 2},
       {50, 62, 400, 500},
       {50, 237, 400, 300}},
      {"no image", {0, 0, 1280, 960, 1280, 960, 0, 0, 2}, {40, 30, 320, 240}, {40, 30, 320, 240}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceDShowMovie(r, c.view), c.dshow) << c.name;
    EXPECT_EQ(PlaceMciMovie(r, c.view), c.mci) << c.name;
  }
  // After a resize: the scale of the client, the border of the centred frame.
  const MovieView maximised{640, 480, 1440, 1080, 1920, 1080, 240, 0, 1};
  EXPECT_EQ(RepositionMovie(r, maximised, 2.25, 2.25), (MovieRect{330, 67, 720, 540}));
}

struct FakeGraph {
  std::vector<long> codes;
  size_t read = 0;
  static bool Next(void* context, long* code) {
    auto* graph = static_cast<FakeGraph*>(context);
    if (graph->read == graph->codes.size()) return false;
    *code = graph->codes[graph->read++];
    return true;
  }
};

TEST(MovieRules, GraphEventsAndMciNotifications) {
  struct Case {
    std::vector<long> codes;
    bool ends;
    size_t read;  // events taken off the queue
  };
  const Case cases[] = {
      {{}, false, 0},
      {{0x0E, 0x0D}, false, 2},  // a state change and a clock change: reads them all
      {{0x0E, 0x01, 0x0D}, true, 2},
      {{0x02}, true, 1},
      {{0x0E, 0x03}, true, 2},  // a stream failed: the movie will not go on
  };
  for (const Case& c : cases) {
    FakeGraph graph{c.codes};
    EXPECT_EQ(GraphEventsEndMovie({&graph, FakeGraph::Next}), c.ends) << c.codes.size();
    EXPECT_EQ(graph.read, c.read) << c.codes.size();
  }
  // MCI_NOTIFY_SUCCESSFUL, SUPERSEDED, ABORTED, FAILURE.
  EXPECT_TRUE(MciNotifyEndsMovie(0x01, true));
  EXPECT_FALSE(MciNotifyEndsMovie(0x02, true));
  EXPECT_TRUE(MciNotifyEndsMovie(0x04, true));
  EXPECT_TRUE(MciNotifyEndsMovie(0x08, true));
  EXPECT_FALSE(MciNotifyEndsMovie(0x01, false));
}

class MovieCommandsTest : public ScriptEngineFixture {
 protected:
  void SetUp() override {
    ScriptEngineFixture::SetUp();
    ASSERT_EQ(CreateWindowRecords(), 0);
    gWindowRecords[0]->width = 640;
    gWindowRecords[0]->height = 480;
    gFrame.width = 1280;
    gFrame.height = 960;
    gDisplay.client_width = 1280;
    gDisplay.client_height = 960;
    gNullMovie = NullMoviePlayer();
    folder_.Folder("movie");
    folder_.Write("movie\\intro.avi", "RIFF");
    folder_.Write("head.mpg", std::vector<uint8_t>{0, 0, 1, 0xBA, 0x44, 0});
  }
  void TearDown() override {
    ResetSettings();
    gNullMovie = NullMoviePlayer();
    ScriptEngineFixture::TearDown();
  }
  // Runs the lines, then reads the movie into the variables q[0..6].
  void Run(const std::string& lines) {
    RunMain("global int q[7] = 0\nlabel SYSTEM_START\n" + lines +
            "\nmovie_info(playing = 1, out = q[0])\nmovie_info(x = 1, out = q[1])\n"
            "movie_info(y = 1, out = q[2])\nmovie_info(width = 1, out = q[3])\n"
            "movie_info(height = 1, out = q[4])\nmovie_info(volume = 1, out = q[5])\n");
  }
  std::vector<int64_t> Answers() {
    std::vector<int64_t> values;
    for (int i = 0; i < 6; ++i) values.push_back(VarGetIntElement(1000, i));
    return values;
  }
};

TEST_F(MovieCommandsTest, PlayPlacesTheWholeImageScaledAndStopKeepsTheWindowUntilRemoved) {
  Run("movie(file = \"MOVIE/Intro.AVI\", play = 1, volume = 128)");
  EXPECT_EQ(TakeReportedError(), "");
  EXPECT_EQ(Answers(), (std::vector<int64_t>{1, 0, 0, 640, 480, 128}));
  EXPECT_STREQ(gMovie.file_name, "movie\\intro.avi");
  EXPECT_EQ(gNullMovie.calls,
            (std::vector<std::string>{"volume_dshow 128",
                                      "open_dshow movie\\intro.avi 0 0 1280 960 128"}));
  EXPECT_TRUE(MovieCoversScreen());

  gNullMovie.calls.clear();
  Run("movie(x += 8, y = 4, width /= 0, play = 0)");
  EXPECT_EQ(Answers(), (std::vector<int64_t>{0, 8, 4, 640, 480, 128}));
  EXPECT_EQ(gNullMovie.calls, std::vector<std::string>{"stop_graph"});
  // The window follows a resize only while the movie plays.
  RepositionMovieWindow(2.0, 2.0);
  EXPECT_EQ(gNullMovie.calls.size(), 1u);

  Run("movie(play = 1)");
  RepositionMovieWindow(2.0, 2.0);
  EXPECT_EQ(gNullMovie.calls.back(), "place 16 8 1280 960");

  Run("movie_stop()");
  EXPECT_EQ(Answers(), (std::vector<int64_t>{0, 8, 4, 640, 480, 256}));
  EXPECT_EQ(gNullMovie.calls.back(), "release_graph");
  EXPECT_STREQ(gMovie.file_name, "");
}

// A player maximises, goes full screen and restores while a movie and Flash play: both windows
// stay on the same spot of the picture, which the black border of a larger client does not scale.
TEST_F(MovieCommandsTest, PlayingWindowsKeepTheirPlaceOnThePictureThroughEveryWindowState) {
  Run("movie(file = \"movie/intro.avi\", x = 40, y = 30, width = 320, height = 240, play = 1)");
  ASSERT_EQ(Answers(), (std::vector<int64_t>{1, 40, 30, 320, 240, 256}));
  int host_window = 0;
  gFlash.host_window = &host_window;
  gFlash.x = 40, gFlash.y = 30, gFlash.width = 320, gFlash.height = 240;
  struct Case {
    const char* name;
    int32_t client_width, client_height, frame_width, frame_height;
    MovieRect place;
  };
  const Case cases[] = {
      {"maximised, borders left and right", 1920, 1080, 1440, 1080, {330, 67, 720, 540}},
      {"full screen, borders above and below", 1280, 1024, 1280, 960, {80, 92, 640, 480}},
      {"restored", 800, 600, 800, 600, {50, 37, 400, 300}},
  };
  for (const Case& c : cases) {
    gDisplay.client_width = c.client_width;
    gDisplay.client_height = c.client_height;
    gFrame.width = c.frame_width;
    gFrame.height = c.frame_height;
    RepositionMediaWindows(*gWindowRecords[0]);
    const MovieRect& p = c.place;
    EXPECT_EQ(gNullMovie.calls.back(), "place " + std::to_string(p.x) + " " +
                                           std::to_string(p.y) + " " + std::to_string(p.width) +
                                           " " + std::to_string(p.height))
        << c.name;
    const FlashRect& f = gHeadlessFlash.last_move;
    EXPECT_EQ((MovieRect{f.x, f.y, f.width, f.height}), p) << c.name;
  }
  ResetFlashHostState();
}

TEST_F(MovieCommandsTest, FailuresAreReportedAndTheGameGoesOn) {
  struct Case {
    uint8_t backend;
    int answer;
    std::string lines;
    uint32_t error;
    bool fatal;
    int64_t playing;
  };
  const std::string long_name(288, 'a');
  const Case cases[] = {
      {1, -2, "movie(file = \"movie/intro.avi\", play = 1)", 101520, false, 0},
      {1, 0, "movie(play = 1)", 101510, false, 0},
      // A device that does not open leaves nothing playing that could ever end.
      {0, 0, "movie(file = \"movie/intro.avi\", play = 1)", 101520, false, 0},
      {0, 1, "movie(file = \"movie/intro.avi\", play = 1)", 0, false, 1},
      {1, 0, "movie(file = \"none.avi\", play = 1)", 104060, true, 0},
      // A name longer than the stored one is never cut to another file's name.
      {1, 0, "movie(file = \"" + long_name + "\", play = 1)", 104060, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    gSettings.movie_backend = c.backend;
    gNullMovie.dshow_answer = c.answer;
    gNullMovie.mci_answer = c.answer;
    gErrorReport.last_number = 0;
    Run(c.lines);
    EXPECT_EQ(gErrorReport.last_number, c.error);
    EXPECT_EQ(StopFlag != 0, c.fatal);
    TakeReportedError();
    EXPECT_EQ(gMovie.playing, c.playing);
    Run("movie_stop()");
  }
}

// Reading the movie's file takes frames: the task that plays waits on its command while the frames
// go on, and only then goes on with the movie playing, or with the failure reported at the command;
// a run that ends meanwhile leaves nothing playing and nothing reported.
TEST_F(MovieCommandsTest, APlayWaitsOnItsCommandWhileTheMovieOpensOffTheFrame) {
  struct Case {
    const char* name;
    int answer;
    bool run_ends;
    uint32_t error;
    int64_t playing;
  };
  const Case cases[] = {
      {"opened", 0, false, 0, 1},
      {"unreadable", -2, false, 101520, 0},
      {"the run ends during the open", 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMovieState();
    gNullMovie = NullMoviePlayer();
    gNullMovie.dshow_answer = c.answer;
    gNullMovie.open_polls = 2;
    gErrorReport.last_number = 0;
    RunMain("global int q[7] = 0\nglobal int after = 0\nlabel SYSTEM_START\n"
            "movie(file = \"movie/intro.avi\", volume = 64, play = 1)\nafter = 1\n"
            "movie_info(playing = 1, out = q[0])");
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(VarGetIntElement(1001, 0), 0) << pass;
      EXPECT_EQ(gNullMovie.calls, std::vector<std::string>{"volume_dshow 64"}) << pass;
      if (pass == 1 && c.run_ends) ReleaseMovie();
      RunPass();
    }
    EXPECT_EQ(gErrorReport.last_number, c.error);
    RunPass();  // a failed command, like any, lets the next frame go on
    EXPECT_EQ(VarGetIntElement(1001, 0), 1);
    TakeReportedError();
    EXPECT_EQ(VarGetIntElement(1000, 0), c.playing);
    EXPECT_EQ(gNullMovie.calls.back(), "open_dshow movie\\intro.avi 0 0 1280 960 64");
  }
}

// A task removed while its movie opens leaves the answer to no one: a new task that reaches the
// same play command opens a movie of its own, also when it was given the removed task's record
// (the allocator may hand the same memory back; this build's never does soon, so the test gives
// the waiting task a new task's serial, which is all that tells the two apart).
TEST_F(MovieCommandsTest, ATaskRemovedWhileItsMovieOpensLeavesItsAnswerToNoOne) {
  for (const bool same_record : {false, true}) {
    for (const uint8_t backend : {1, 0}) {
      SCOPED_TRACE(std::to_string(same_record) + " " + std::to_string(backend));
      ResetMovieState();
      gNullMovie = NullMoviePlayer();
      gSettings.movie_backend = backend;
      gNullMovie.open_polls = 3;
      const std::string replace = same_record ? ""
                                              : "task_delete(task = \"player\")\nwait(frames = 1)\n"
                                                "task(task = \"player\", label = \"PLAYER\")\n";
      RunMain(
          "global int played = 0\nlabel SYSTEM_START\n"
          "task(task = \"player\", label = \"PLAYER\")\nwait(frames = 2)\n" +
          replace +
          "jump HALT\nlabel PLAYER\nmovie(file = \"movie/intro.avi\", play = 1)\n"
          "played += 1\nlabel STAY\nwait(frames = 1)\njump STAY");
      RunPass();
      if (same_record) {
        auto* player = static_cast<ScriptTask*>(
            FindObjectByPath(&gObjects.tasks.root, "player", FindMode::kObject)->payload);
        ObjectNode spare{};
        ScriptTask* other = CreateScriptTask(&spare);
        player->serial = other->serial;
        FreeScriptTask(other);
      }
      for (int pass = 0; pass < 8; ++pass) RunPass();
      std::vector<std::string> opens;
      for (const std::string& call : gNullMovie.calls)
        if (call.rfind("open_", 0) == 0) opens.push_back(call);
      // The removed task's open, finished by the new task's command first, then the new one.
      EXPECT_EQ(opens.size(), 2u);
      EXPECT_EQ(VarGetIntElement(1000, 0), 1);
      EXPECT_EQ(gMovie.playing, 1);
      EXPECT_EQ(TakeReportedError(), "");
    }
  }
}

// Once the run ends (the main window goes), a play that reaches the back-end later is refused:
// nothing opens on the window going away, and nothing is reported.
TEST_F(MovieCommandsTest, AfterTheMovieIsReleasedForGoodAPlayIsRefusedWithoutAnError) {
  for (uint8_t backend : {1, 0}) {
    SCOPED_TRACE(backend);
    gSettings.movie_backend = backend;
    Run("movie(file = \"movie/intro.avi\", play = 1)");
    EXPECT_EQ(gMovie.playing, 1);
    ReleaseMovie();
    EXPECT_EQ(gMovie.playing, 0);
    gErrorReport.last_number = 0;
    Run("movie(file = \"movie/intro.avi\", play = 1)");
    EXPECT_EQ(gErrorReport.last_number, 0u);
    EXPECT_EQ(TakeReportedError(), "");
    EXPECT_EQ(gMovie.playing, 0);
    EXPECT_FALSE(MovieCoversScreen());
    ResetMovieState();
  }
}

TEST_F(MovieCommandsTest, MciPlaysAtTheScaledRectangleAndStopClosesTheDevice) {
  unchecked_args_ = true;  // values out of range on purpose: what the command itself does
  gSettings.movie_backend = 0;
  Run("movie(file = \"movie/intro.avi\", x = 10, y = 20, width = 100, height = 50, volume = 300, "
      "play = 1)");
  EXPECT_EQ(TakeReportedError(), "");
  EXPECT_EQ(gNullMovie.calls,
            (std::vector<std::string>{"volume_mci 256", "open_mci movie\\intro.avi 20 40 200 100",
                                      "volume_mci 256"}));
  EXPECT_TRUE(MovieCoversScreen());
  Run("movie(play = 0)");
  EXPECT_EQ(gNullMovie.calls.back(), "stop_mci");
  EXPECT_TRUE(MovieCoversScreen());  // the device stays open and shows the last picture
  Run("movie_stop()");
  EXPECT_EQ(gNullMovie.calls.back(), "close_mci");
  EXPECT_FALSE(MovieCoversScreen());
}

TEST_F(MovieCommandsTest, TheQueryProbesFilesInTheWorkingFolder) {
  RunMain(
      "global int k[3] = 7\nlabel SYSTEM_START\nmovie_info(probe = \"HEAD.mpg\", out = k[0])\n"
      "movie_info(probe = \"movie/intro.avi\", out = k[1])\n"
      "movie_info(probe = \"none.mpg\", out = k[2])\n");
  EXPECT_EQ(TakeReportedError(), "");
  EXPECT_EQ(VarGetIntElement(1000, 0), 2);
  EXPECT_EQ(VarGetIntElement(1000, 1), 255);
  EXPECT_EQ(VarGetIntElement(1000, 2), 0);
}

}  // namespace
}  // namespace qv
