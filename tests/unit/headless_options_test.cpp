/*
 * Runs the headless command-line parser on whole argument lists and compares the filled options,
 * or the result -1 and the exact problem text, with what is expected. Both tests go through one
 * helper that turns a list of words into a program's argc and argv. Each parse starts from fresh
 * options.
 */
#include "app/headless_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// The words stay the caller's: the log's name points into them.
int Parse(std::vector<std::string>* words, HeadlessOptions* options, std::string* problem) {
  // Goes in before any pointer is taken: inserting later would move the strings and leave argv
  // dangling.
  words->insert(words->begin(), "qvheadless");
  std::vector<char*> argv;
  for (std::string& word : *words) argv.push_back(word.data());
  // The count leaves this null out: {"--seed"} gives a count of 2 and three pointers.
  argv.push_back(nullptr);
  return ParseHeadlessOptions(static_cast<int>(words->size()), argv.data(), options, problem);
}

TEST(HeadlessOptions, OptionsThenTheFolderThenTheGamesArguments) {
  HeadlessOptions options;
  std::string problem;
  std::vector<std::string> words = {"--frames",  "30",    "--png",   "5=a.png",    "--png",
                                    "9=b=c.png", "--log", "run.log", "--start-ms", "4294967295",
                                    "--seed",    "0",     "game",    "--frames",   "x"};
  ASSERT_EQ(Parse(&words, &options, &problem), 0) << problem;
  EXPECT_EQ(options.max_frames, 30u);
  EXPECT_EQ(options.pictures.at(5), "a.png");
  // Only the first equals sign splits frame from file, so "9=b=c.png" keeps the second in the
  // name.
  EXPECT_EQ(options.pictures.at(9), "b=c.png");
  EXPECT_STREQ(options.log, "run.log");
  EXPECT_EQ(options.start_ms, 4294967295u);
  EXPECT_TRUE(options.seed_given);
  EXPECT_EQ(options.seed, 0u);
  EXPECT_EQ(options.folder, "game");
  // The second --frames comes after the folder, so it is passed on and max_frames stays 30.
  EXPECT_EQ(options.game_args, (std::vector<std::string>{"--frames", "x"}));
}

TEST(HeadlessOptions, BadLinesSayWhatIsWrong) {
  // The large numbers lie one past their range: 2^64 for --frames, 2^32 for --start-ms and --seed.
  struct Case {
    std::vector<std::string> words;
    const char* problem;
  } cases[] = {
      {{}, "no data folder"},
      {{"--frames", "3"}, "no data folder"},
      {{"--seed"}, "missing value after --seed"},
      {{"--frames", "-1", "g"}, "--frames takes a count"},
      {{"--frames", "3x", "g"}, "--frames takes a count"},
      {{"--frames", "", "g"}, "--frames takes a count"},
      {{"--frames", "18446744073709551616", "g"}, "--frames takes a count"},
      {{"--png", "0=a.png", "g"}, "--png takes FRAME=FILE with a frame from 1"},
      {{"--png", "a.png", "g"}, "--png takes FRAME=FILE with a frame from 1"},
      {{"--png", "3=", "g"}, "--png takes FRAME=FILE with a frame from 1"},
      {{"--start-ms", "4294967296", "g"}, "--start-ms takes milliseconds"},
      {{"--seed", "4294967296", "g"}, "--seed takes 0..4294967295"},
      {{"--speed", "1", "g"}, "unknown option --speed"},
  };
  // Not const, since Parse inserts the program name into the case's own words.
  for (Case& c : cases) {
    HeadlessOptions options;
    std::string problem;
    EXPECT_EQ(Parse(&c.words, &options, &problem), -1) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
}

}  // namespace
}  // namespace qv
