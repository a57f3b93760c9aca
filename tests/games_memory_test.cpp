// The memory card game and the game frame, driven headless in virtual time: boards, flips,
// comparisons and their lock, the clock, cleared boards and the end of time, the best scores in
// "mGame.json" (also broken ones), the back arrow, another device class.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "games_support.h"
#include "scenes/games/gameframe.h"

namespace {

using gamestest::Launch;
using gamestest::sfx;
namespace fs = std::filesystem;

struct Level {
  int level, levelValue, pairValue;
  const char* cover;
  int seconds;
};
constexpr Level kLevels[] = {{1, 6, 3, "mgameeasy", 30}, {2, 8, 4, "mgamemedium", 60}, {3, 20, 10, "mgamehard", 120}};

// One launch with the memory game at a level, entered as its level menu enters it.
class Memory {
 public:
  explicit Memory(const std::string& docs, const Level& l = kLevels[0],
                  const apptest::Device& d = apptest::devices()[0], Launch::Files files = Launch::Files::packaged,
                  const std::string& resources = test::resourcesDir())
      : run(docs, d, files, resources), level(l) {}

  void enter() {
    app::data.level = level.level;
    app::data.levelValue = level.levelValue;
    app::data.pairValue = level.pairValue;
    app::data.coverImg = level.cover;
    run.go("memoryGame");
    shown = e().now();
  }
  eng::Engine& e() { return run.e(); }

  int cards() { return level.levelValue; }
  eng::Picture face(int number) { return eng::Picture(run.find("face" + std::to_string(number)).shared()); }
  eng::Picture cover(int number) { return eng::Picture(run.find("cover" + std::to_string(number)).shared()); }
  // The pair number a face shows, from its picture's name "mgame0<pair>_<variant>.png".
  int pairOf(int number) {
    const std::string p = face(number).path();
    const std::size_t from = p.find("mgame0") + 6;
    return std::stoi(p.substr(from, p.find('_', from) - from));
  }
  int variantOf(int number) {
    const std::string p = face(number).path();
    return std::stoi(p.substr(p.rfind('_') + 1));
  }
  // The places of each pair on the board still standing.
  std::map<int, std::vector<int>> pairs() {
    std::map<int, std::vector<int>> out;
    for (int n = 1; n <= cards(); ++n)
      if (face(n)) out[pairOf(n)].push_back(n);
    return out;
  }
  // Two places that do not match.
  std::pair<int, int> mismatch() {
    auto p = pairs();
    return {p.begin()->second[0], std::next(p.begin())->second[0]};
  }
  // Whether the card's cover lies above its face in the board.
  bool coverOnTop(int number) {
    eng::Group board = eng::Group(run.find("board").shared());
    int faceAt = -1, coverAt = -1;
    for (int i = 0; i < board.count(); ++i) {
      if (board.child(i) == face(number)) faceAt = i;
      if (board.child(i) == cover(number)) coverAt = i;
    }
    return faceAt >= 0 && coverAt > faceAt;
  }
  void tapCard(int number) { run.tap(gamestest::centre(face(number))); }
  // Turns two cards as a child would: the second after the first card's lock.
  void turn(int a, int b) {
    tapCard(a);
    e().advance(200);
    tapCard(b);
  }
  // Turns and matches one pair, up to the end of its sound.
  void matchPair(const std::vector<int>& places) {
    turn(places[0], places[1]);
    e().advance(run.length("mgame_right.mp3"));
  }
  void clearBoard() {
    for (const auto& [pair, places] : pairs()) matchPair(places);
  }

  Launch run;
  Level level;
  eng::Ms shown = 0;
};

class MemoryGame : public ::testing::Test {
 protected:
  test::TempDir docs;
};

// ---- boards -------------------------------------------------------------------------------------

// Each level lays out its cards in rows, every pair twice in one variant, the covers above the
// faces; the clock starts at the limit minus 1 and ends at 0, limit - 1 seconds later.
TEST_F(MemoryGame, EachLevelLaysOutItsBoardAndRunsItsClock) {
  const float xs[3][5] = {{0.28f, 0.505f, 0.73f}, {0.16f, 0.385f, 0.61f, 0.835f}, {0.2f, 0.35f, 0.5f, 0.65f, 0.8f}};
  const float ys[3][4] = {{0.40f, 0.72f}, {0.40f, 0.72f}, {0.27f, 0.47f, 0.67f, 0.87f}};
  const int perRow[3] = {3, 4, 5};
  for (const Level& l : kLevels) {
    SCOPED_TRACE(l.level);
    test::TempDir d;
    Memory m(d.path(), l);
    m.enter();
    const int li = l.level - 1;
    std::map<int, int> seen;
    std::set<int> variants;
    for (int n = 1; n <= l.levelValue; ++n) {
      const int row = (n - 1) / perRow[li], col = (n - 1) % perRow[li];
      EXPECT_NEAR(m.face(n).x(), xs[li][col] * app::W, 0.01) << n;
      EXPECT_NEAR(m.face(n).y(), ys[li][row] * app::H, 0.01) << n;
      EXPECT_EQ(m.cover(n).path(), "assets/" + std::string(l.cover) + ".png");
      EXPECT_FLOAT_EQ(m.cover(n).xScale(), m.face(n).xScale());
      EXPECT_FLOAT_EQ(m.face(n).xScale(), l.level == 3 ? 0.35f : 0.5f);
      ++seen[m.pairOf(n)];
      variants.insert(m.variantOf(n));
    }
    EXPECT_EQ(seen.size(), std::size_t(l.pairValue));
    for (const auto& [pair, times] : seen) EXPECT_EQ(times, 2) << "pair " << pair;
    EXPECT_EQ(variants.size(), 1u);
    // The board lies above the score bar and the back arrow.
    eng::Group view = m.run.view();
    EXPECT_EQ(view.child(view.count() - 1).name(), "board");

    EXPECT_EQ(m.run.text("timeValue"), std::to_string(l.seconds - 1));
    EXPECT_EQ(m.run.text("scoreText"), "Score: 0");
    m.e().advance(1000);
    EXPECT_EQ(m.run.text("timeValue"), std::to_string(l.seconds - 2));
    m.e().advanceTo(m.shown + (l.seconds - 1) * 1000 - 1);
    EXPECT_EQ(m.run.when("sound play " + sfx("mgametimeover.mp3")), -1);
    m.e().advance(1);
    EXPECT_EQ(m.run.when("sound play " + sfx("mgametimeover.mp3")), m.shown + (l.seconds - 1) * 1000);
    EXPECT_EQ(m.run.text("timeValue"), "0");
    EXPECT_TRUE(m.run.find("timesUpBox"));
    m.e().advance(5000);
    EXPECT_EQ(m.run.text("timeValue"), "0");
    EXPECT_EQ(m.e().trace().errors(), 0);
  }
}

// A perfect board at each level: 10 points a pair, the cheers and the result box with the score and
// the new best; the best is in "mGame.json" at the level's record, and a new launch on the same
// documents shows it. The next button keeps the score on a fresh board with a full clock.
TEST_F(MemoryGame, PerfectBoardsScoreAndKeepTheBestBetweenLaunches) {
  for (const Level& l : kLevels) {
    SCOPED_TRACE(l.level);
    {
      // The packaged files on the first launch only; later launches find what earlier ones saved.
      Memory m(docs.path(), l, apptest::devices()[0], l.level == 1 ? Launch::Files::packaged : Launch::Files::none);
      m.enter();
      int pairs = 0;
      for (const auto& [pair, places] : m.pairs()) {
        m.matchPair(places);
        EXPECT_EQ(m.run.text("scoreText"), "Score: " + std::to_string(10 * ++pairs));
      }
      EXPECT_EQ(m.run.count("console MATCH"), std::size_t(l.pairValue));
      const eng::Ms cleared = m.e().now();
      EXPECT_EQ(m.run.when("sound play " + sfx("mgamecheers.mp3")), cleared);
      ASSERT_TRUE(m.run.find("resultBox"));
      EXPECT_EQ(m.run.text("boxScore"), std::to_string(10 * l.pairValue));
      EXPECT_EQ(m.run.text("boxBest"), std::to_string(10 * l.pairValue));
      auto file = m.run.file("mGame.json");
      ASSERT_TRUE(file);
      EXPECT_EQ((*file)[l.level - 1]["highScore"], 10 * l.pairValue);
      // The clock stopped when the board was cleared.
      const std::string shownTime = m.run.text("timeValue");
      m.e().advance(3000);
      EXPECT_EQ(m.run.text("timeValue"), shownTime);

      m.run.tapOn("boxButton");
      m.run.tapOn("boxButton");  // gone: a second tap does nothing
      EXPECT_FALSE(m.run.find("resultBox"));
      EXPECT_EQ(m.run.text("scoreText"), "Score: " + std::to_string(10 * l.pairValue));
      EXPECT_EQ(m.run.text("timeValue"), std::to_string(l.seconds - 1));
      m.clearBoard();
      EXPECT_EQ(m.run.text("boxScore"), std::to_string(20 * l.pairValue));
      EXPECT_EQ((*m.run.file("mGame.json"))[l.level - 1]["highScore"], 20 * l.pairValue);
      EXPECT_EQ(m.e().trace().errors(), 0);
    }
    // A new launch on the same documents: the best shows in the result box of a score of 0.
    Memory again(docs.path(), l, apptest::devices()[0], Launch::Files::none);
    again.enter();
    EXPECT_EQ(app::data.highScore, 20 * l.pairValue);
    again.e().advance(l.seconds * 1000);
    again.run.tapOn("timesUpButton");
    EXPECT_EQ((*again.run.file("mGame.json"))[l.level - 1]["highScore"], 20 * l.pairValue);
  }
  // Every level kept its own record.
  Memory last(docs.path(), kLevels[0], apptest::devices()[0], Launch::Files::none);
  auto file = last.run.file("mGame.json");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, eng::Json::parse(R"([{"highScore":60},{"highScore":80},{"highScore":200}])"));
}

// ---- turning cards ----------------------------------------------------------------------------

// The flip: the cover turns to its negative x scale in 200 ms and is all but gone after 100 ms; the
// face turns too and comes to the front.
TEST_F(MemoryGame, CardTurnsFaceUp) {
  Memory m(docs.path());
  m.enter();
  eng::Picture face = m.face(1), cover = m.cover(1);
  m.tapCard(1);
  m.e().advance(99);
  EXPECT_FLOAT_EQ(cover.alpha(), 1.f);
  m.e().advance(1);
  EXPECT_FLOAT_EQ(cover.alpha(), 0.01f);
  m.e().advance(100);
  EXPECT_FLOAT_EQ(cover.xScale(), -0.5f);
  EXPECT_FLOAT_EQ(face.xScale(), -0.5f);
  eng::Group board = eng::Group(m.run.find("board").shared());
  EXPECT_EQ(board.child(board.count() - 1), face);
}

// The lock: the same card twice, or a second card within 150 ms, does nothing; a third card while
// the pair's sound plays does nothing; after a miss the cards turn back and taps work again 200 ms
// after the sound ends.
TEST_F(MemoryGame, BoardLockAroundPairsAndComparisons) {
  Memory m(docs.path(), kLevels[1]);
  m.enter();
  const auto [a, b] = m.mismatch();
  int c = 1;
  while (c == a || c == b) ++c;
  m.tapCard(a);
  m.tapCard(a);
  m.e().advance(149);
  m.tapCard(b);  // still locked
  EXPECT_TRUE(m.face(b).hasTap());
  m.e().advance(1);
  m.tapCard(a);  // the turned card takes no second tap
  EXPECT_EQ(m.run.count("console NOT MATCH") + m.run.count("console MATCH"), 0u);
  const eng::Ms compared = m.e().now();
  m.tapCard(b);
  EXPECT_EQ(m.run.count("console NOT MATCH"), 1u);
  EXPECT_EQ(m.run.when("sound play " + sfx("mgame_wrong.mp3")), compared);
  m.e().advance(m.run.length("mgame_wrong.mp3") / 2);
  m.tapCard(c);
  m.run.tapDrawn("back");
  EXPECT_TRUE(m.face(c).hasTap());
  EXPECT_EQ(m.run.current(), "memoryGame");

  // The sound ends: both covers come back, both cards turn face down in 200 ms.
  m.e().advanceTo(compared + m.run.length("mgame_wrong.mp3"));
  EXPECT_FLOAT_EQ(m.cover(a).alpha(), 1.f);
  m.e().advance(199);
  m.tapCard(c);
  EXPECT_TRUE(m.face(c).hasTap());
  m.e().advance(1);
  for (int n : {a, b}) {
    EXPECT_FLOAT_EQ(m.face(n).xScale(), 0.5f) << n;
    EXPECT_FLOAT_EQ(m.cover(n).xScale(), 0.5f) << n;
    EXPECT_FLOAT_EQ(m.face(n).alpha(), 1.f) << n;
    EXPECT_TRUE(m.face(n).hasTap()) << n;
    EXPECT_TRUE(m.coverOnTop(n)) << n;
  }
  m.tapCard(c);
  EXPECT_FALSE(m.face(c).hasTap());
  EXPECT_EQ(m.run.text("scoreText"), "Score: 0");
  EXPECT_EQ(m.e().trace().errors(), 0);
}

// A matched pair leaves the board when its sound ends, not before.
TEST_F(MemoryGame, MatchTakesEffectWhenItsSoundEnds) {
  Memory m(docs.path());
  m.enter();
  const std::vector<int> places = m.pairs().begin()->second;
  m.turn(places[0], places[1]);
  const eng::Ms at = m.e().now();
  m.e().advance(m.run.length("mgame_right.mp3") - 1);
  EXPECT_TRUE(m.face(places[0]));
  EXPECT_EQ(m.run.text("scoreText"), "Score: 0");
  m.e().advance(1);
  EXPECT_EQ(m.e().now(), at + m.run.length("mgame_right.mp3"));
  EXPECT_FALSE(m.face(places[0]));
  EXPECT_FALSE(m.cover(places[1]));
  EXPECT_EQ(m.run.text("scoreText"), "Score: 10");
}

// ---- the back arrow ---------------------------------------------------------------------------

// Back does nothing while a comparison settles; with one card turned (after its 150 ms) it saves
// the best unchanged and returns to the level menu at once, without a sound.
TEST_F(MemoryGame, BackSavesAndReturnsOnlyWhileTheBoardIsFree) {
  test::writeFile(fs::path(docs.path()) / "mGame.json", R"([{"highScore":40},{"highScore":0},{"highScore":0}])");
  Memory m(docs.path(), kLevels[0], apptest::devices()[0], Launch::Files::none);
  app::data.mGameOverlayFlag = false;
  m.enter();
  const auto [a, b] = m.mismatch();
  m.turn(a, b);
  m.run.tapDrawn("back");
  m.e().advance(0);
  EXPECT_EQ(m.run.current(), "memoryGame");
  m.e().advance(m.run.length("mgame_wrong.mp3") + 200);
  m.tapCard(a);
  m.e().advance(150);
  const eng::Ms at = m.e().now();
  m.run.tapDrawn("back");
  m.e().advance(0);
  EXPECT_EQ(m.run.when("file write mGame.json", at), at);
  EXPECT_EQ(m.run.when("scene show memoryGameMenu", at), at);
  EXPECT_EQ(*m.run.file("mGame.json"), eng::Json::parse(R"([{"highScore":40},{"highScore":0},{"highScore":0}])"));
  // Leaving stopped every sound and the clock.
  EXPECT_EQ(m.run.when("sound stop-all", at), at);
  EXPECT_EQ(m.e().trace().errors(), 0);
}

// ---- the end of time ----------------------------------------------------------------------------

// With no taps: the time-over sound and the box over the board, which keeps the cards and the back
// arrow from taps; its button saves, zeroes the score and starts a new board with a full clock.
TEST_F(MemoryGame, EndOfTimeBoxSavesZeroesAndStartsANewBoard) {
  Memory m(docs.path());
  m.enter();
  m.matchPair(m.pairs().begin()->second);
  m.e().advanceTo(m.shown + 29000);
  EXPECT_EQ(m.run.when("sound play " + sfx("mgametimeover.mp3")), m.shown + 29000);
  ASSERT_TRUE(m.run.find("timesUpBox"));
  EXPECT_EQ(m.run.count("file write mGame.json"), 0u);  // the end of time saves nothing
  const auto left = m.pairs().begin()->second;
  m.tapCard(left[0]);
  m.run.tapDrawn("back");
  m.e().advance(500);
  EXPECT_TRUE(m.face(left[0]).hasTap());
  EXPECT_EQ(m.run.current(), "memoryGame");

  const eng::Ms at = m.e().now();
  m.run.tapOn("timesUpButton");
  EXPECT_FALSE(m.run.find("timesUpBox"));
  EXPECT_EQ(m.run.when("file write mGame.json", at), at);
  EXPECT_EQ((*m.run.file("mGame.json"))[0]["highScore"], 10);
  EXPECT_EQ(m.run.text("scoreText"), "Score: 0");
  EXPECT_EQ(m.run.text("timeValue"), "29");
  EXPECT_EQ(m.pairs().size(), 3u);
  m.e().advance(1000);
  EXPECT_EQ(m.run.text("timeValue"), "28");
}

// Time runs out while the last pair's sound plays: the box shows at once; the match still counts
// when the sound ends, the result box stands above it and the box's button does nothing until
// then. The result box's button starts a new board with the score kept, and the end-of-time box
// goes with it, so that the back arrow can be reached again.
TEST_F(MemoryGame, TimeRunningOutDuringTheLastMatch) {
  Memory m(docs.path());
  m.enter();
  auto pairs = m.pairs();
  auto last = std::prev(pairs.end())->second;
  pairs.erase(std::prev(pairs.end()));
  for (const auto& [pair, places] : pairs) m.matchPair(places);
  const eng::Ms rightLength = m.run.length("mgame_right.mp3");
  m.e().advanceTo(m.shown + 29000 - rightLength / 2 - 200);
  m.turn(last[0], last[1]);
  m.e().advanceTo(m.shown + 29000);
  ASSERT_TRUE(m.run.find("timesUpBox"));
  m.run.tapOn("timesUpButton");  // the comparison still settles: nothing
  EXPECT_TRUE(m.run.find("timesUpBox"));
  EXPECT_EQ(m.run.text("scoreText"), "Score: 20");

  m.e().advance(rightLength);
  EXPECT_EQ(m.run.text("scoreText"), "Score: 30");
  ASSERT_TRUE(m.run.find("resultBox"));
  eng::Group view = m.run.view();
  EXPECT_EQ(view.child(view.count() - 1).name(), "resultBox");
  EXPECT_EQ((*m.run.file("mGame.json"))[0]["highScore"], 30);

  m.run.tapOn("boxButton");
  EXPECT_FALSE(m.run.find("resultBox"));
  EXPECT_FALSE(m.run.find("timesUpBox"));
  EXPECT_EQ(m.run.text("scoreText"), "Score: 30");
  EXPECT_EQ(m.run.text("timeValue"), "29");
  const eng::Ms at = m.e().now();
  m.run.tapDrawn("back");
  m.e().advance(0);
  EXPECT_EQ(m.run.when("scene show memoryGameMenu", at), at);
}

// A comparison sound that cannot be played counts as ended: the pair settles at once and the board
// and the back arrow are free again.
TEST_F(MemoryGame, UnplayableComparisonSoundsDoNotLockTheBoard) {
  test::ResourcesCopy res({{"sounds/sfx/mgame_right.mp3", std::nullopt}, {"sounds/sfx/mgame_wrong.mp3", std::nullopt}});
  Memory m(docs.path(), kLevels[0], apptest::devices()[0], Launch::Files::packaged, res.path());
  m.enter();
  const auto [a, b] = m.mismatch();
  m.turn(a, b);
  m.e().advance(250);
  // Both cards are face down again, covers on top, although their turn up had not ended.
  for (int n : {a, b}) {
    EXPECT_TRUE(m.face(n).hasTap()) << n;
    EXPECT_FLOAT_EQ(m.face(n).xScale(), 0.5f) << n;
    EXPECT_FLOAT_EQ(m.cover(n).xScale(), 0.5f) << n;
    EXPECT_FLOAT_EQ(m.face(n).alpha(), 1.f) << n;
    EXPECT_FLOAT_EQ(m.cover(n).alpha(), 1.f) << n;
    EXPECT_TRUE(m.coverOnTop(n)) << n;
  }
  m.matchPair(m.pairs().begin()->second);
  m.e().advance(50);
  EXPECT_EQ(m.run.text("scoreText"), "Score: 10");
  const eng::Ms at = m.e().now();
  m.run.tapDrawn("back");
  m.e().advance(0);
  EXPECT_EQ(m.run.when("scene show memoryGameMenu", at), at);
}

// ---- best-score files ---------------------------------------------------------------------------

// Broken best-score files: no crash, a best of 0 where the record cannot be read, and after the
// first save a list of three records keeping every other key and record.
TEST_F(MemoryGame, BrokenBestScoreFiles) {
  struct Case {
    const char* what;
    const char* content;  // nullptr: no file
    int level;
    int best;            // read at show
    const char* saved;   // the file after a save with score 0; nullptr: not written
  };
  const char* fresh = R"([{"highScore":0},{"highScore":0},{"highScore":0}])";
  const Case cases[] = {
      {"missing", nullptr, 1, 0, fresh},
      {"empty", "", 1, 0, fresh},
      {"garbage", "not json {", 2, 0, fresh},
      {"an object", "{}", 1, 0, fresh},
      {"an empty list", "[]", 3, 0, fresh},
      {"a string score", R"([{"highScore":"50"},{"highScore":7},{"highScore":9}])", 1, 0,
       R"([{"highScore":0},{"highScore":7},{"highScore":9}])"},
      {"a negative score", R"([{"highScore":-5},{"highScore":7},{"highScore":9}])", 1, 0,
       R"([{"highScore":0},{"highScore":7},{"highScore":9}])"},
      {"a fraction", R"([{"highScore":12.75},{"highScore":7},{"highScore":9}])", 1, 12,
       R"([{"highScore":12},{"highScore":7},{"highScore":9}])"},
      {"a huge number", R"([{"highScore":1e300},{"highScore":7},{"highScore":9}])", 1, 2147483647,
       R"([{"highScore":2147483647},{"highScore":7},{"highScore":9}])"},
      {"two records", R"([{"highScore":30},{"highScore":40}])", 3, 0,
       R"([{"highScore":30},{"highScore":40},{"highScore":0}])"},
      {"two records, level 2", R"([{"highScore":30},{"highScore":40}])", 2, 40,
       R"([{"highScore":30},{"highScore":40},{"highScore":0}])"},
      {"a record that is no object", R"([5,{"highScore":40},{"highScore":1}])", 1, 0,
       R"([{"highScore":0},{"highScore":40},{"highScore":1}])"},
      {"extra keys and records", R"([{"highScore":30,"name":"x"},{"highScore":40,"when":[1,2]},{"highScore":1},{"x":true}])",
       2, 40, R"([{"highScore":30,"name":"x"},{"highScore":40,"when":[1,2]},{"highScore":1},{"x":true}])"},
  };
  // One launch: the file is read afresh at every show.
  Memory m(docs.path(), kLevels[0], apptest::devices()[0], Launch::Files::none);
  const fs::path file = fs::path(docs.path()) / "mGame.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    if (c.content) test::writeFile(file, c.content);
    m.level = kLevels[c.level - 1];
    m.enter();
    EXPECT_EQ(app::data.highScore, c.best);
    m.run.tapDrawn("back");
    m.e().advance(0);
    EXPECT_EQ(m.run.current(), "memoryGameMenu");
    auto saved = m.run.file("mGame.json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, eng::Json::parse(c.saved));
    EXPECT_EQ(m.e().trace().errors(), 0);
  }
}

// A folder where the file should be: nothing to read (best 0), the save fails with a console line
// and the game goes on.
TEST_F(MemoryGame, AFolderInPlaceOfTheBestScoreFile) {
  fs::create_directories(fs::path(docs.path()) / "mGame.json" / "inner");
  Memory m(docs.path(), kLevels[0], apptest::devices()[0], Launch::Files::none);
  m.enter();
  EXPECT_EQ(app::data.highScore, 0);
  m.clearBoard();
  ASSERT_TRUE(m.run.find("resultBox"));
  EXPECT_EQ(m.run.text("boxBest"), "30");
  EXPECT_EQ(m.run.count("file write mGame.json"), 0u);
  bool told = false;
  for (const auto& l : m.e().trace().lines()) told = told || l.text.rfind("console saveData", 0) == 0;
  EXPECT_TRUE(told);
  EXPECT_TRUE(fs::is_directory(fs::path(docs.path()) / "mGame.json" / "inner"));
  m.run.tapOn("boxButton");
  EXPECT_EQ(m.run.text("timeValue"), "29");
}

// The best-score rule: only a strictly greater score replaces the best; an equal one still
// rewrites the file.
TEST_F(MemoryGame, EqualScoreKeepsTheBestAndStillRewrites) {
  test::writeFile(fs::path(docs.path()) / "mGame.json", R"([{"highScore":30},{"highScore":0},{"highScore":0}])");
  Memory m(docs.path(), kLevels[0], apptest::devices()[0], Launch::Files::none);
  m.enter();
  m.clearBoard();
  EXPECT_EQ(m.run.count("file write mGame.json"), 1u);
  EXPECT_EQ(m.run.text("boxBest"), "30");
  EXPECT_EQ((*m.run.file("mGame.json"))[0]["highScore"], 30);
}

// ---- another device class -------------------------------------------------------------------------

// On otherUpTo860 the hard board's cards use their class's scale, the result box its class's
// texts, and the back arrow stands at the left edge, reachable.
TEST_F(MemoryGame, HardBoardOnAnotherDeviceClass) {
  const apptest::Device& d = apptest::devices()[app::classIndex(app::DeviceClass::otherUpTo860)];
  Memory m(docs.path(), kLevels[2], d);
  m.enter();
  EXPECT_FLOAT_EQ(m.face(1).xScale(), 0.22f);
  EXPECT_FLOAT_EQ(m.face(1).yScale(), 0.32f);
  EXPECT_NEAR(m.face(20).x(), 0.8f * app::W, 0.01);
  EXPECT_NEAR(m.face(20).y(), 0.87f * app::H, 0.01);
  EXPECT_EQ(m.run.text("timeValue"), "119");
  m.clearBoard();
  ASSERT_TRUE(m.run.find("resultBox"));
  const eng::Rect box = m.run.find("scoreBox").contentBounds();
  const eng::Rect score = m.run.find("boxScore").contentBounds();
  EXPECT_NEAR(score.left(), box.left() + 35, 0.01);
  EXPECT_NEAR(score.top(), box.top() + 65, 0.01);
  const eng::Rect best = m.run.find("boxBest").contentBounds();
  EXPECT_NEAR(best.left(), box.right() - 95, 0.01);
  EXPECT_NEAR(best.bottom(), box.bottom() - 30, 0.01);
  EXPECT_EQ(m.run.text("boxScore"), "100");
  m.run.tapOn("boxButton");
  const eng::Rect arrow = apptest::drawnOnScreen(m.run.sprite("back"));
  EXPECT_GE(arrow.left(), -5.f);
  EXPECT_LT(arrow.right(), 80.f);
  const eng::Ms at = m.e().now();
  m.run.tapDrawn("back");
  m.e().advance(0);
  EXPECT_EQ(m.run.when("scene show memoryGameMenu", at), at);
  EXPECT_EQ((*m.run.file("mGame.json"))[2]["highScore"], 100);
  EXPECT_EQ(m.e().trace().errors(), 0);
}

}  // namespace
