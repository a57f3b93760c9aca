/*
 * Checks the engine's helpers for files, JSON, sheet descriptors, random numbers, scripts, run
 * options and stage layout. They are called directly, with no engine built, and the file tests
 * write to a temporary directory. Tables of inputs drive many of the tests. The sheet, script and
 * option parsers return an empty result on bad input and put the reason in an error string.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/files.h"
#include "engine/json.h"
#include "engine/random.h"
#include "engine/runner.h"
#include "engine/sheet.h"
#include "harness.h"

using namespace eng;

TEST(Files, NamesThatLeaveTheirDirectoryAreRefused) {
  struct Case {
    const char* name;
    bool ok;
  };
  // Subdirectories are allowed, but an absolute path, an empty name or one that climbs out is not.
  // "a/../../x" goes down one level and up two, so it ends outside.
  const Case cases[] = {{"mGame.json", true},  {"sub/a.json", true}, {"../x", false},
                        {"/etc/passwd", false}, {"a/../../x", false}, {"", false}};
  for (auto c : cases) EXPECT_EQ(Files::safeName(c.name), c.ok) << c.name;
}

TEST(Files, WriteReplacesWholeFileAndReadsBack) {
  test::TempDir docs;
  // The resource directory need not exist, since this test reads and writes only in Documents.
  Files f("/nonexistent", docs.path());
  std::vector<std::string> written;
  f.setWriteObserver([&](const std::string& n) { written.push_back(n); });
  EXPECT_FALSE(f.canOpen("a.json", Dir::Documents));
  EXPECT_TRUE(f.write("a.json", "[1,2,3,4,5,6,7,8]"));
  // The second text is shorter on purpose: writing over the old one without cutting it would leave
  // its tail behind the "[]".
  EXPECT_TRUE(f.write("a.json", "[]"));
  EXPECT_EQ(f.read("a.json", Dir::Documents).value_or("?"), "[]");
  EXPECT_EQ(written, (std::vector<std::string>{"a.json", "a.json"}));
  // No temporary file is left behind.
  int files = 0;
  for (auto& p : std::filesystem::directory_iterator(docs.path())) files += p.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(Files, FailedWriteKeepsTheOldContent) {
  test::TempDir docs;
  Files f("/nonexistent", docs.path());
  ASSERT_TRUE(f.write("keep.json", "[1]"));
  // Without write permission on the directory no new file can be made in it. The old file's own
  // mode is unchanged, so the expected failure shows that a write does not simply go over the old
  // content in place.
  std::filesystem::permissions(docs.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  bool wrote = f.write("keep.json", "[2]");
  // Given back before any check, so the file can be read and the directory changed again whatever
  // the outcome.
  std::filesystem::permissions(docs.path(), std::filesystem::perms::owner_all);
  if (geteuid() != 0) {
    EXPECT_FALSE(wrote);  // root may write anyway
  }
  if (!wrote) {
    EXPECT_EQ(f.read("keep.json", Dir::Documents).value_or("?"), "[1]");
  }
}

TEST(Json, DecodeAndEncode) {
  EXPECT_FALSE(decodeJson("not json").has_value());
  EXPECT_FALSE(decodeJson("").has_value());
  EXPECT_EQ(encodeJson(Json::array()), "[]");
  auto j = decodeJson(R"([{"highScore":3,"extra":"kept"},7])");
  ASSERT_TRUE(j.has_value());
  // Object keys come out in alphabetical order, so "extra" moves ahead of "highScore", while array
  // order is kept.
  EXPECT_EQ(encodeJson(*j), R"([{"extra":"kept","highScore":3},7])");
}

TEST(SheetDescriptor, ParsesTrimmedUntrimmedAndRejectsBadOnes) {
  std::string error;
  auto s = parseSheetDescriptor(R"({"sheet":{"frames":[
      {"x":0,"y":0,"width":80,"height":80,"sourceX":16,"sourceY":16,"sourceWidth":112,"sourceHeight":112},
      {"x":80,"y":0,"width":112,"height":112},
      {"x":0,"y":100,"width":1,"height":1,"sourceX":0,"sourceY":0,"sourceWidth":112,"sourceHeight":112}],
      "sheetContentWidth":500,"sheetContentHeight":300}})",
                                error);
  ASSERT_TRUE(s.has_value()) << error;
  EXPECT_EQ(s->canvasWidth, 112);
  EXPECT_EQ(s->frames[0].drawn().x, 16);
  // A frame without source fields is untrimmed and its drawn part is the whole frame. The 1 by 1
  // frame below counts as blank.
  EXPECT_FALSE(s->frames[1].trimmed);
  EXPECT_EQ(s->frames[1].drawn().width, 112);
  EXPECT_TRUE(s->frames[2].blank());
  // In turn: not JSON, no frames, an empty list, a frame without a height, and one that has
  // sourceWidth but not the other source fields.
  for (const char* bad : {"nope", R"({"sheet":{}})", R"({"sheet":{"frames":[]}})",
                          R"({"sheet":{"frames":[{"x":0,"y":0,"width":5}]}})",
                          R"({"sheet":{"frames":[{"x":0,"y":0,"width":5,"height":5,"sourceWidth":9}]}})"}) {
    EXPECT_FALSE(parseSheetDescriptor(bad, error).has_value()) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(Random, StaysInRangeRepeatsForASeedAndCoversTheRange) {
  Random a(42), b(42);
  std::vector<int> seen(5, 0);
  for (int i = 0; i < 1000; ++i) {
    int v = a.between(1, 5);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 5);
    // Both generators have the same seed and are drawn from in step, so they must agree on each
    // value.
    EXPECT_EQ(v, b.between(1, 5));
    ++seen[std::size_t(v - 1)];
  }
  // An even spread would give each value about 200 of the 1000 draws, so 100 leaves a wide margin.
  // The seed is fixed, so the counts do not change from run to run.
  for (int n : seen) EXPECT_GT(n, 100);
  EXPECT_EQ(a.between(7, 7), 7);
}

TEST(Script, ParsesEveryCommandAndNamesTheBadLine) {
  std::string error;
  auto ok = parseScript(
      "# comment\nwait 100\ntap 10 20\ndrag 1 2 3 4 500\ntouch began 5 5\nuntil-scene menu 20000\n"
      "until-sound splash.mp3 100\nscreenshot out.png\nquit\n",
      error);
  ASSERT_TRUE(ok.has_value()) << error;
  // Nine lines give eight commands, as the comment line yields none.
  EXPECT_EQ(ok->size(), 8u);
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {{"wait\n", "script line 1"},          {"wait 10\ntap 1\n", "script line 2"},
                        {"touch pressed 1 2\n", "line 1"},     {"jump 3\n", "unknown command jump"},
                        {"screenshot shot.jpg\n", "FILE.png"}, {"until-scene menu soon\n", "line 1"}};
  for (auto c : cases) {
    EXPECT_FALSE(parseScript(c.text, error).has_value()) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(RunOptions, ParsesPlatformOptions) {
  std::string error;
  auto o = parseRunOptions({"--headless", "--model", "iPhone", "--screen", "640x960", "--seed", "7", "--trace", "-"},
                           error);
  ASSERT_TRUE(o.has_value()) << error;
  EXPECT_TRUE(o->engine.headless);
  EXPECT_EQ(o->engine.device.model, "iPhone");
  EXPECT_EQ(o->engine.device.pixelHeight, 960);
  EXPECT_EQ(o->engine.seed, 7u);
  // A size that is not numbers, an unknown option, an option missing its value and a negative
  // count.
  for (std::vector<std::string> bad :
       {std::vector<std::string>{"--screen", "big"}, {"--fly"}, {"--seed"}, {"--monkey", "-3"}})
    EXPECT_FALSE(parseRunOptions(bad, error).has_value()) << bad[0];
}

TEST(Stage, LetterboxAndStretch) {
  LaunchConfig wide{1023, 767, Fit::Letterbox, 60};
  StageMetrics m = computeStage(wide, 2048, 1536);
  EXPECT_NEAR(m.BW, 1023, 1);
  // The height is the tighter side: 640/639 is about 1.002 against 1136/959, about 1.18. One scale
  // serves both axes, so about 1134 stage units fit across, more than the stage's 959.
  m = computeStage(LaunchConfig{959, 639, Fit::Letterbox, 60}, 1136, 640);  // wider screen
  EXPECT_GT(m.BW, m.W);
  EXPECT_NEAR(m.BH, m.H, 1e-3);
  // The stage is centred: its offset plus half its scaled width is the middle of the screen, 568.
  EXPECT_NEAR(m.offsetX + m.W * m.scaleX / 2, 1136 / 2.0, 1e-3);
  // Stretch scales each axis by itself, so nothing beyond the stage is visible and BW and BH equal
  // W and H.
  m = computeStage(LaunchConfig{959, 639, Fit::Stretch, 60}, 1280, 800);
  EXPECT_EQ(m.BW, m.W);
  EXPECT_EQ(m.BH, m.H);
  EXPECT_NEAR(m.scaleX, 1280 / 959.0, 1e-4);
}

TEST(CommandTable, EachOptionAndVerbIsRegisteredOnce) {
  // One set serves both loops, so an option and a verb may not share a name either.
  std::set<std::string> seen;
  for (const auto& r : commandTable().options) EXPECT_TRUE(seen.insert(r.name).second) << r.name;
  for (const auto& r : commandTable().commands) {
    EXPECT_TRUE(seen.insert(r.verb).second) << r.verb;
    EXPECT_TRUE(r.check && r.run) << r.verb;
  }
  for (const char* name : {"--headless", "--script", "--seed", "wait", "tap", "quit"}) EXPECT_TRUE(seen.count(name));
}
