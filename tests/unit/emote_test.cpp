// E-mote players as scripts drive them: the list text of player variables, the UTF-8 the library
// takes, and the calls the commands make, in order, against a fake library that records them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/error_numbers.h"
#include "foundation/utf8_text.h"
#include "media/emote_binding.h"
#include "media/emote_controls.h"
#include "media/emote_player.h"
#include "media/emote_reset.h"
#include "media/emote_state.h"
#include "media/emote_variable_list.h"
#include "media/emote_view.h"
#include "media/psd_psb_loader.h"
#include "tests/unit/cg_script_fixture.h"
#include "tests/unit/headless_log_capture.h"

namespace qv {
namespace {

// --- The list text -----------------------------------------------------------------------------

#define YEN "\x81\x92"

// A pair counts when both its name and its value are closed by the separator, so a cut-off tail is
// dropped without spoiling the pairs before it. The text has to be walked by Shift-JIS characters,
// because a trail byte can equal the separator's first byte.
TEST(EmoteVariableList, ParsesPairsOnWholeCharacters) {
  struct Case {
    const char* text;
    std::vector<EmoteVariableValue> pairs;
  };
  // The last two rows fix the number rules: digits beyond 64 bits saturate at INT64_MAX, and
  // reading stops at the first non-digit, so "12abc" gives 12. The parser keeps an empty name as a
  // pair.
  const Case cases[] = {
      {"a" YEN "1500" YEN "b" YEN "-250" YEN, {{"a", 1500}, {"b", -250}}},
      {"a" YEN "1500" YEN "b", {{"a", 1500}}},      // a lone trailing name
      {"a" YEN "1500" YEN "b" YEN, {{"a", 1500}}},  // a name without its value
      {"a" YEN "1500", {}},                         // a value without its separator
      // 0x82 0x81 is one character, so the 0x81 0x92 after 0x82 is no separator.
      {"\x82\x81\x92x" YEN "7" YEN, {{"\x82\x81\x92x", 7}}},
      {"\x88\xA4" YEN "99999999999999999999" YEN, {{"\x88\xA4", INT64_MAX}}},
      {YEN "12abc" YEN, {{"", 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<EmoteVariableValue> got = ParseEmoteVariableList(c.text);
    // The sizes must agree before the loop, since it indexes c.pairs by the length of got.
    ASSERT_EQ(got.size(), c.pairs.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.pairs[i].name);
      EXPECT_EQ(got[i].thousandths, c.pairs[i].thousandths);
    }
  }
}

// A float becomes thousandths by a factor of 1000, NaN becomes 0 and the infinities saturate. 3e9
// is exact as a float but 3e12 is not, so the product has to be formed in a wider type for the
// third check to hold.
TEST(EmoteVariableList, ValuesAreThousandthsIn64BitsWithoutLimits) {
  EXPECT_EQ(EmoteThousandths(1.5f), 1500);
  EXPECT_EQ(EmoteThousandths(-0.25f), -250);
  EXPECT_EQ(EmoteThousandths(3e9f), 3000000000000);  // beyond 32 bits
  EXPECT_EQ(EmoteThousandths(NAN), 0);
  EXPECT_EQ(EmoteThousandths(INFINITY), INT64_MAX);
  EXPECT_EQ(EmoteThousandths(-INFINITY), INT64_MIN);
  std::string list;
  // 5000 bytes show that no fixed-size name buffer stands between appending and parsing.
  // AppendEmoteVariable closes the value with a separator too; without it the parser would drop
  // the pair.
  const std::string long_name(5000, 'n');
  AppendEmoteVariable(&list, long_name, -7);
  EXPECT_EQ(list, long_name + YEN "-7" YEN);
  ASSERT_EQ(ParseEmoteVariableList(list).size(), 1u);
  EXPECT_EQ(ParseEmoteVariableList(list)[0].name, long_name);
}

// Two-byte kana and the one-byte half-width range take different paths: 0xB1 is a whole character
// by itself, not a lead byte, and grows to three bytes in UTF-8.
TEST(SjisToUtf8, KanaAndAsciiBecomeUtf8) {
  EXPECT_EQ(SjisToUtf8("\x82\xA0\x83\x41 idle"), "\xE3\x81\x82\xE3\x82\xA2 idle");  // あア
  EXPECT_EQ(SjisToUtf8("\xB1"), "\xEF\xBD\xB1");  // half-width ｱ
  EXPECT_EQ(SjisToUtf8(""), "");
}

// --- The view ----------------------------------------------------------------------------------

// Where a point of the player's space lands in a width x height target, in pixels.
std::pair<double, double> Project(const EmoteView& v, float x, float y, int width, int height) {
  // The point is a row vector multiplied from the left, so the matrices apply in the order world,
  // view, projection. Swapping the indices of m or the order of the list would give another place.
  double p[4] = {x, y, 0, 1};
  for (const EmoteMatrix* m : {&v.world, &v.view, &v.projection}) {
    double q[4] = {};
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) q[c] += p[r] * m->m[r][c];
    std::copy(q, q + 4, p);
  }
  // After the divide by w, -1 to 1 is spread over the target, with y turned over because pixels
  // count downwards. For a width of 64, x = 0 lands at 32.
  return {(p[0] / p[3] + 1) / 2 * width, (1 - p[1] / p[3]) / 2 * height};
}

// The layer point is (10, 20) in a 64x64 target, hence the 32 subtracted as half its size. For
// origin 2000, a is 10 and b is -10: the view gets -32 and -2, the projected point is (-10, -10),
// and both shifts cancel. The result stays half a pixel right of and half a pixel above the layer
// point.
TEST(EmoteView, TheModelOriginLandsOnTheLayerWhateverItsEmoteOrigin) {
  // The E-mote origin moves the player's coordinate and the view alike (as a draw does).
  for (int origin : {0, 2000, -3100}) {
    SCOPED_TRACE(origin);
    const float a = origin / 100.0f * 0.5f, b = -origin / 100.0f * 0.5f;
    const EmoteView v = EmoteViewFor(64, 64, 10 - a - 32, 20 - b - 32, 0);
    const auto [px, py] = Project(v, -a, b, 64, 64);
    EXPECT_NEAR(px, 10.5, 1e-3);
    EXPECT_NEAR(py, 19.5, 1e-3);
  }
}

// --- The commands against a fake library --------------------------------------------------------

std::vector<std::string> gCalls;
// Numbers are handed out upwards and not reused after a deletion, so a player made again shows up
// in the log under a new number. SetUp starts at 1 because 0 means a layer has no player.
uint32_t gNextPlayer;
std::set<std::string> gPlaying;                               // "player name" of playing timelines
std::map<uint32_t, std::map<std::string, float>> gVariables;  // what 233 set, per player
std::vector<std::string> gLabels;                             // kept for 229's answers

// Formats one call into gCalls, cutting it at 511 bytes. The line begins with the number that
// names the library entry, which lets the tests pick out calls by prefix, such as "233 " for
// variables.
void Record(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  gCalls.push_back(text);
}

// The driver, the data and its size are ignored, so a test may load a four-byte file or pass a
// null pointer with size 0. Returning 0 reports success.
intptr_t FakeCreatePlayer(void*, const void*, uint32_t, uint32_t* player) {
  *player = gNextPlayer++;
  Record("119 -> %u", *player);
  return 0;
}
// One body serves several entries of the same signature; N does nothing but label the logged line,
// so it has to match the entry the function is installed under.
template <int N>
intptr_t FakePlayer(uint32_t player) {
  Record("%d %u", N, player);
  return 0;
}
template <int N>
intptr_t FakeByte(uint32_t player, uint8_t value) {
  Record("%d %u %u", N, player, value);
  return 0;
}
template <int N>
intptr_t FakeFloat(uint32_t player, float value) {
  Record("%d %u %g", N, player, value);
  return 0;
}
intptr_t FakeColour(uint32_t player, uint32_t rgba, uint32_t, uint32_t) {
  Record("226 %u %08X", player, rgba);
  return 0;
}
intptr_t FakeFive(uint32_t player, float a, float b, float c, float d, float e) {
  Record("235 %u %g %g %g %g %g", player, a, b, c, d, e);
  return 0;
}
// Besides logging, this stores the value so that FakeCount, FakeLabel and FakeGetVariable can
// report it back. Those three log nothing, so reading variables leaves no trace in the expected
// call lists.
intptr_t FakeSetVariable(uint32_t player, const char* name, float value, float frames, uint32_t) {
  Record("233 %u %s %g %g", player, name, value, frames);
  gVariables[player][name] = value;
  return 0;
}
uint32_t FakeCount(uint32_t player) { return static_cast<uint32_t>(gVariables[player].size()); }
// The index counts in name order, as std::map sorts its keys, and must be below FakeCount's
// answer. The list text a script gets back therefore comes out sorted by name, not in the order of
// setting.
const char* FakeLabel(uint32_t player, uint32_t index) {
  auto it = gVariables[player].begin();
  std::advance(it, index);
  gLabels.push_back(it->first);
  return gLabels.back().c_str();
}
float FakeGetVariable(uint32_t player, const char* name) { return gVariables[player][name]; }
// Marks the timeline as playing under the key "player name", with the name in UTF-8 as the library
// receives it. FakeIsPlaying builds the same key.
intptr_t FakePlay(uint32_t player, const char* name, uint32_t flags) {
  Record("245 %u %s %u", player, name, flags);
  gPlaying.insert(std::to_string(player) + " " + name);
  return 0;
}
// Stopping is logged but leaves gPlaying as it is. A test that needs a timeline to have ended
// erases its key by hand.
intptr_t FakeStop(uint32_t player, const char* name) {
  Record("247 %u %s", player, name);
  return 0;
}
intptr_t FakeBlend(uint32_t player, const char* name, float ratio, float frames, uint32_t,
                   uint8_t) {
  Record("248 %u %s %g %g", player, name, ratio, frames);
  return 0;
}
intptr_t FakeStopTimed(uint32_t player, const char* name, float frames, uint32_t) {
  Record("251 %u %s %g", player, name, frames);
  return 0;
}
uint8_t FakeIsPlaying(uint32_t player, const char* name) {
  Record("246 %u %s", player, name);
  return gPlaying.count(std::to_string(player) + " " + name) ? 1 : 0;
}
// The name is compared in UTF-8 while scripts write it as Shift-JIS 0x91 0x96, so an answer of 1
// also proves that the name was converted.
uint8_t FakeHas(uint32_t player, const char* name) {
  Record("244 %u %s", player, name);
  return std::string(name) == "\xE8\xB5\xB0" ? 1 : 2;  // 走; any byte but 1 is "no"
}
uint8_t FakeSwitch(uint32_t player) { return 1; }

// Puts the recording functions into gEmote's entry table and clears what they share, so every test
// starts with an empty log and player number 1. The destroy entry is not filled here; the test
// that tears down the driver installs its own.
class EmoteCommandTest : public CgScriptFixture {
 protected:
  void SetUp() override {
    CgScriptFixture::SetUp();
    RegisterPsdPsbDecoders();
    gCalls.clear();
    gPlaying.clear();
    gVariables.clear();
    gLabels.clear();
    gNextPlayer = 1;
    gEmote.available = true;
    gEmote.driver = &gEmote;  // any non-null driver object
    // The cast to void* drops the signature, so the compiler cannot notice a function installed
    // under the wrong ordinal. Its parameters must match what the engine calls that entry with.
    auto set = [](int ordinal, auto fn) { gEmote.entries[ordinal] = reinterpret_cast<void*>(fn); };
    set(kEmoteDrvCreatePlayer, FakeCreatePlayer);
    set(kEmoteDrvDeletePlayer, FakePlayer<202>);
    set(kEmoteDrvOrdinal205, FakePlayer<205>);
    set(kEmoteDrvOrdinal236, FakePlayer<236>);
    set(kEmoteDrvOrdinal253, FakePlayer<253>);
    set(kEmoteDrvSetOption, FakeByte<208>);
    set(kEmoteDrvSetSwitch, FakeByte<212>);
    set(kEmoteDrvSetParam1, FakeFloat<214>);
    set(kEmoteDrvSetParam2, FakeFloat<218>);
    set(kEmoteDrvSetParam3, FakeFloat<216>);
    set(kEmoteDrvSetColor, FakeColour);
    set(kEmoteDrvProgress, FakeFloat<254>);
    set(kEmoteDrvOrdinal235, FakeFive);
    set(kEmoteDrvSetVariable, FakeSetVariable);
    set(kEmoteDrvCountVariables, FakeCount);
    set(kEmoteDrvGetVariableLabel, FakeLabel);
    set(kEmoteDrvGetVariable, FakeGetVariable);
    set(kEmoteDrvPlayTimeline, FakePlay);
    set(kEmoteDrvStopTimeline, FakeStop);
    set(kEmoteDrvSetBlendRatio, FakeBlend);
    set(kEmoteDrvStopTimelineTimed, FakeStopTimed);
    set(kEmoteDrvIsTimelinePlaying, FakeIsPlaying);
    set(kEmoteDrvOrdinal244, FakeHas);
    set(kEmoteDrvOrdinal252, FakeSwitch);
    // Four bytes are enough of a file, since FakeCreatePlayer never looks at the contents.
    folder_.Write("c.psb", std::vector<uint8_t>{'P', 'S', 'B', 0});
  }
  // The calls since the last look.
  std::vector<std::string> Calls() {
    // Swapping empties the log as it is read, so a bare Calls() discards what went before and the
    // next look shows new calls alone.
    std::vector<std::string> calls;
    calls.swap(gCalls);
    return calls;
  }
  // The first line makes player 1, which scripts reach as name "c" with number 1 and tests as
  // "W0/c.1"; the second makes player 2, "W0/d".
  static constexpr const char* kTwoPlayers =
      "cg(name = \"c.1\", file = \"c.psb\", order = 1)\n"
      "cg(name = \"d\", file = \"c.psb\", order = 2)\n";
};

// The arguments are deliberately given in another order than the calls they cause. Out-of-range
// values are included: 512 / 256 is cut to 1, -5 is raised to 0, and 7 becomes 1 for the switch
// and the option.
TEST_F(EmoteCommandTest, OneCommandCallsInItsOrder) {
  Run(std::string(kTwoPlayers) +
      "global string n[3]\nglobal float v[3]\n"
      "n[0] = \"x\"\nv[0] = 2.5\nn[1] = \"y\"\nv[1] = -1\n"
      "emote(name = \"c\", number = 1, variables = \"a" YEN "1500" YEN "b" YEN "-250" YEN
      "\","
      " names = n[], values = v[], count = 9, call = 1, call2 = 3, param3 = 512, param2 = -5,"
      " param1 = 128, switch = 7, option = 7, reset = 1, ratio = 50, time = 1000,"
      " start = 2, timeline = \"\x91\x96\")");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  // The timeline and its blend go first, with ratio 50 sent as 0.5 and 1000 ms as 60 frames. Array
  // values go out unscaled over those 60 frames and end at the empty third name despite count = 9.
  // The list follows in thousandths, 1500 as 1.5, with 0 frames.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "119 -> 1", "205 1", "119 -> 2", "205 2", "245 1 \xE8\xB5\xB0 3",
                         "248 1 \xE8\xB5\xB0 0 60", "248 1 \xE8\xB5\xB0 0.5 60", "253 1", "208 1 1",
                         "212 1 1", "214 1 0.5", "218 1 0", "216 1 1", "235 1 0 3 1 1 1",
                         "233 1 x 2.5 60", "233 1 y -1 60", "233 1 a 1.5 0", "233 1 b -0.25 0"}));
  // The state keeps the scaled and limited parameters, as the library got them, but the timeline
  // name in the script's Shift-JIS bytes rather than in UTF-8.
  const ImagePayload* c = Image("W0/c.1");
  EXPECT_EQ(EmoteStateOf(c).param1, 0.5f);
  EXPECT_EQ(EmoteStateOf(c).param2, 0.0f);
  EXPECT_STREQ(EmoteStateOf(c).blend_timeline, "\x91\x96");
  EXPECT_EQ(EmoteStateOf(c).blend_ratio, 0.5f);
}

// A name without a number narrows some arguments but not others: for "d" the switch reaches player
// 2 alone, while the option and param1 (64 / 256 = 0.25) reach both players.
TEST_F(EmoteCommandTest, WithoutObjectNumberOptionAndParametersReachEveryPlayer) {
  Run(std::string(kTwoPlayers) + "emote(name = \"d\", option = 0, param1 = 64, switch = 0)\n" +
      "global string n[1]\n"
      "emote(param2 = 256, call = 0, reset = 1, timeline = \"t\", start = 1, names = n[],"
      " values = n[], variables = \"a" YEN "1" YEN "\")");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  // Without any object only the option and the parameters go out; nothing reads a payload.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"119 -> 1", "205 1", "119 -> 2", "205 2", "208 1 0",
                                               "208 2 0", "212 2 0", "214 1 0.25", "214 2 0.25",
                                               "218 1 1", "218 2 1"}));
}

// A plain picture and a missing object are both passed over without an error, so the script runs
// on to its last line. There the integer array given for names is an error even though the layer
// has no player.
TEST_F(EmoteCommandTest, NothingGoesToALayerWithoutPlayerAndWrongArraysAreErrors) {
  WritePicture("p.bmp", 2, 2, 0);
  Run("cg(name = \"plain.0\", file = \"p.bmp\", order = 1)\nglobal int i[2]\nglobal float v[2]\n"
      "global int out = 5\n"
      "emote(name = \"plain\", number = 0, switch = 1, call = 1, reset = 1, param1 = 9)\n"
      "emote(name = \"ghost\", switch = 1)\n"
      "emote_info(name = \"ghost\", switch = 1, out = out)\n"
      "emote(name = \"plain\", number = 0, names = i[], values = v[])");
  // The log is empty from the start because a bitmap creates no player, so not even a creation
  // call is expected.
  EXPECT_TRUE(Calls().empty());
  // Script globals are numbered from 1000 in the order of declaration: i is 1000, v is 1001 and
  // out is 1002.
  EXPECT_EQ(FindVariable(1002)->ints[0], 5) << "nothing written for a missing object";
  EXPECT_EQ(gErrorReport.last_number, kErrWrongVariableType);
}

// The number sent is the smallest of count, the array length and 256, and a negative count sends
// nothing. With n[10] empty, elements 0 to 9 go out, which makes 10.
TEST_F(EmoteCommandTest, ArrayPairsStopAtTheCountTheArraysAndTheFirstEmptyName) {
  struct Case {
    const char* count;
    int empty;  // an element whose name is empty, or -1
    size_t sent;
  };
  // 300 named elements: at most 256 pairs go out; an empty name ends them early.
  const Case cases[] = {{"3", -1, 3}, {"1000", -1, 256}, {"-1", -1, 0}, {"300", 10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // All elements share the name "k", yet each pair is a call of its own. The test has to count
    // logged calls, since gVariables would hold a single entry.
    Run(std::string(kTwoPlayers) +
        "global string n[300]\nglobal float v[300]\nglobal int i = 0\n"
        "loop 300\nn[i] = \"k\"\ni = i + 1\nend loop\n" +
        (c.empty >= 0 ? "n[" + std::to_string(c.empty) + "] = \"\"\n" : std::string()) +
        "emote(name = \"d\", names = n[], values = v[], count = " + c.count + ")");
    ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
    size_t sent = 0;
    for (const std::string& call : Calls()) sent += call.rfind("233 ", 0) == 0;
    EXPECT_EQ(sent, c.sent);
    Restart();
  }
}

TEST_F(EmoteCommandTest, InfoAnswersTheFirstGivenQuestion) {
  struct Case {
    const char* question;
    const char* expected;
  };
  // The variables are set as b, then a, but expected as a, then b, because the answer is read back
  // from the library in its own order. The floats 1.5 and -0.25 become thousandths again on the
  // way.
  const Case cases[] = {
      {"playing = 1, switch = 1", "1"},
      {"playing = 1, timeline = \"\x91\x96\"", "1"},
      {"playing = 1, timeline = \"walk\"", "0"},
      {"has_timeline = 1, timeline = \"\x91\x96\"", "1"},
      {"has_timeline = 1, timeline = \"walk\"", "0"},  // the library's 2 is no 1
      {"has_timeline = 1", "0"},
      {"variables = 1", "a" YEN "1500" YEN "b" YEN "-250" YEN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    // Numbers go into an integer, the list into a text.
    const bool text = std::string(c.question).find("variables") != std::string::npos;
    // Both result variables are declared before anything else, which fixes s as 1000 and n as
    // 1001. Starting n at 7 makes an answer of 0 distinguishable from no answer.
    Run(std::string("global string s\nglobal int n = 7\n") + kTwoPlayers +
        "emote(name = \"d\", timeline = \"\x91\x96\", start = 1,"
        " variables = \"b" YEN "-250" YEN "a" YEN "1500" YEN
        "\")\n"
        "emote_info(name = \"d\", out = " +
        (text ? "s" : "n") + ", " + c.question + ")");
    ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
    if (text) {
      EXPECT_STREQ(VarGetStringElement(1000, 0), c.expected);
    } else {
      EXPECT_EQ(std::to_string(VarGetIntElement(1001, 0)), c.expected);
    }
    Restart();
  }
}

// Loads one player more than there are slots. The library's player is created before the lack of a
// slot is noticed, so it has to be deleted again or it would stay alive with no layer owning it.
TEST_F(EmoteCommandTest, TheHundredAndTwentyNinthPlayerIsDeletedAndItsLoadFails) {
  HeadlessLogCapture log;
  std::string lines;
  for (int i = 0; i < kEmoteSlots + 1; ++i)
    lines += "cg(name = \"e" + std::to_string(i) +
             "\", file = \"c.psb\", order = " + std::to_string(i + 1) + ")\n";
  Run(lines);
  const std::vector<std::string> calls = Calls();
  // Guards the size() - 2 below, which would wrap round on a shorter log.
  ASSERT_GE(calls.size(), 2u);
  // Creation and deletion are adjacent: the 205 call that follows a successful load is not made
  // for the player that found no slot. Names count from e0, so e128 is the 129th.
  EXPECT_EQ(calls[calls.size() - 2], "119 -> 129");
  EXPECT_EQ(calls.back(), "202 129");
  EXPECT_EQ(EmotePlayerOf(Image("W0/e128")), 0u);
  EXPECT_NE(log.Read().find("EmotePlayer最大読込数をオーバーしました."), std::string::npos);
  EXPECT_EQ(gErrorReport.last_number, 0u) << "a message box, no numbered error";
}

TEST_F(EmoteCommandTest, WithoutDriverThePictureStaysThePlaceholder) {
  // gEmote.available stays true and the entries stay filled, so the missing driver object alone
  // must be enough to keep any library call from happening.
  gEmote.driver = nullptr;
  Run("cg(name = \"c\", file = \"c.psb\", order = 1)");
  EXPECT_TRUE(Calls().empty());
  const ImagePayload* c = Image("W0/c");
  EXPECT_EQ(EmotePlayerOf(c), 0u);
  EXPECT_EQ(c->kind, 0);
  EXPECT_EQ(c->width, 2);
}

TEST_F(EmoteCommandTest, StatesComeBackOnceAfterAResetWithoutEmptyNames) {
  Run(std::string(kTwoPlayers) +
      "emote(name = \"c\", number = 1, timeline = \"m\", start = 1, variables = \"a" YEN "500" YEN
      "\")\n"
      "emote(name = \"c\", number = 1, timeline = \"b\", start = 2, ratio = 40)\n"
      "emote(name = \"d\", timeline = \"gone\", start = 1)\n");
  ImagePayload* c = Image("W0/c.1");
  ImagePayload* d = Image("W0/d");
  // The key names player 2, which is d. This has to happen before SaveEmoteStates, which keeps a
  // main timeline's name only while the library says it is playing.
  gPlaying.erase("2 gone");  // d's timeline has ended by the reset
  SaveEmoteStates();
  EXPECT_STREQ(EmoteStateOf(d).main_timeline, "");
  // The reset: every player goes, the files are loaded again.
  DeleteEmotePlayer(c);
  DeleteEmotePlayer(d);
  // With the library's values forgotten, the 0.5 replayed below can come from nowhere but the
  // saved state.
  gVariables.clear();
  Calls();
  c->kind = d->kind = 2;
  // CreateEmotePlayer is called directly, without file data, so the log shows the bare creation
  // and then what the restore replays.
  ASSERT_EQ(CreateEmotePlayer(c, nullptr, 0), 0);
  ASSERT_EQ(CreateEmotePlayer(d, nullptr, 0), 0);
  RestoreEmoteStates();
  RestoreEmoteStates();  // a second layer's reload restores again: nothing is left to replay
  // Variables come back first, then the main timeline, then the blend timeline, each stopped
  // before it is played. All times are 0 frames so that the picture does not fade in again, and
  // ratio 40 returns as 0.4. Player 4 gets nothing, as its saved name is empty.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"119 -> 3", "119 -> 4", "233 3 a 0.5 0", "247 3 m",
                                               "245 3 m 1", "251 3 b 0", "245 3 b 3", "248 3 b 0 0",
                                               "248 3 b 0.4 0"}));
}

intptr_t FakeDestroyDriver(void*) {
  Record("102");
  return 0;
}

// Follows a whole device reset: suspend, a new driver, then each layer remade. Since c is
// addressed with its number, param1 and option change c alone and d must come back with the
// defaults.
TEST_F(EmoteCommandTest, AResetMakesEachPlayerAgainFromItsFileWithWhatItWasTold) {
  gEmote.entries[kEmoteDrvDestroy] = reinterpret_cast<void*>(FakeDestroyDriver);
  WritePicture("p.bmp", 2, 2, 0);
  Run(std::string(kTwoPlayers) +
      "cg(name = \"plain\", file = \"p.bmp\", order = 3)\n"
      "emote(name = \"c\", number = 1, param1 = 128, option = 0, timeline = \"m\", start = 1,"
      " variables = \"a" YEN "500" YEN
      "\")\n"
      "emote(name = \"d\", timeline = \"gone\", start = 1)\n");
  ASSERT_EQ(StopFlag.load(), 0) << gErrorReport.last_text;
  ImagePayload* c = Image("W0/c.1");
  ImagePayload* d = Image("W0/d");
  gPlaying.erase("2 gone");  // d's timeline has ended by the reset
  Calls();

  SuspendEmotePlayersForReset();
  // Suspending also asks the library which timelines are playing, and those questions are logged
  // too. The filter leaves the deletions and the driver's end, whose order matters: the players go
  // before the driver that made them.
  std::vector<std::string> gone;
  for (const std::string& call : Calls())
    if (call.rfind("202", 0) == 0 || call == "102") gone.push_back(call);
  EXPECT_EQ(gone, (std::vector<std::string>{"202 1", "202 2", "102"}));
  EXPECT_EQ(gEmote.driver, nullptr);
  // Kind 1 marks a layer whose player is gone but can be made again; it is 2 while a player exists
  // and 0 for an ordinary picture.
  EXPECT_EQ(c->kind, 1);
  EXPECT_STREQ(c->file_name, "c.psb") << "the file to make the player from is kept";

  // The driver has to be in place before the remake, as no player is created without one.
  gEmote.driver = &gEmote;  // the new device's driver
  for (const char* path : {"W0/c.1", "W0/d", "W0/plain"}) RemakeEmotePlayer(Image(path));
  // The parameters and the option are sent to the new players even at their defaults, before any
  // variable or timeline. The plain picture adds no call, and d's ended timeline is not started.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "119 -> 3", "205 3", "214 3 0.5", "218 3 1", "216 3 1", "208 3 0",
                         "233 3 a 0.5 0", "247 3 m", "245 3 m 1",  // c
                         "119 -> 4", "205 4", "214 4 1", "218 4 1", "216 4 1", "208 4 1"}));
  EXPECT_EQ(c->kind, 2);
  EXPECT_EQ(EmotePlayerOf(c), 3u);
  EXPECT_STREQ(c->file_name, "c.psb");
  EXPECT_EQ(EmotePlayerOf(d), 4u);
  EXPECT_EQ(Image("W0/plain")->kind, 0);
  // The layer must hold one slot after the round trip; a second entry for it would use up the
  // limited table with every reset.
  EXPECT_EQ(std::count(std::begin(gEmote.slots), std::end(gEmote.slots), c), 1);
}

// A colour is sent when it differs from the last one sent, and a new player counts as neutral
// 0x808080. Of the four draws, the first and the repeated red send nothing, while the return to
// neutral must go out or the player would stay red.
TEST_F(EmoteCommandTest, TheColourGoesOutOnEveryChangeAlsoBackToNeutral) {
  Run("cg(name = \"c\", file = \"c.psb\", order = 1)");
  ImagePayload* c = Image("W0/c");
  Calls();
  const uint32_t colours[] = {0x808080, 0xFF0000, 0xFF0000, 0x808080};
  for (uint32_t colour : colours) {
    MakeEmoteState(c)->colour = colour;
    PrepareEmoteDraw(c, 64, 64);
  }
  std::vector<std::string> colour_calls;
  for (const std::string& call : Calls())
    if (call.rfind("226", 0) == 0) colour_calls.push_back(call);
  // The colour is moved up one byte and FF fills the lowest as alpha, so 0xFF0000 is logged as
  // FF0000FF.
  EXPECT_EQ(colour_calls, (std::vector<std::string>{"226 1 FF0000FF", "226 1 808080FF"}));
}

}  // namespace
}  // namespace qv
