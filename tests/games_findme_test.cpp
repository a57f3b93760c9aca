// The find-me game, driven headless in virtual time: the hiding objects over their places on every
// device class, finds and misses with their lock, the score saved at each find in
// "findMeGame.json", the clock, the end of time and the restart.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "games_support.h"

namespace {

using gamestest::Launch;
using gamestest::sfx;
namespace fs = std::filesystem;

const int kObjects[] = {0, 3, 4, 5};  // by level

class FindMe {
 public:
  explicit FindMe(const std::string& docs, int atLevel = 1, const apptest::Device& d = apptest::devices()[0],
                  const std::string& resources = test::resourcesDir())
      : run(docs, d, Launch::Files::packaged, resources), level(atLevel) {}

  void enter() {
    app::data.level = level;
    app::data.time = 60;
    run.go("findmeGame");
    shown = e().now();
  }
  eng::Engine& e() { return run.e(); }
  eng::Sprite object(int k) { return run.sprite("object" + std::to_string(k)); }
  eng::Point facePlace() {
    eng::Sprite face = run.sprite("face");
    return {face.x(), face.y()};
  }
  // The hiding object over the face this turn.
  int hider() {
    const eng::Point at = facePlace();
    for (int k = 1; k <= kObjects[level]; ++k)
      if (apptest::drawnOnScreen(object(k)).contains(at)) return k;
    return 0;
  }
  int another() { return hider() == 1 ? 2 : 1; }
  void tapObject(int k) { run.tap(apptest::centreOf(apptest::drawnOnScreen(object(k)))); }
  eng::Node turnGroup() { return run.find("turnGroup"); }

  Launch run;
  int level;
  eng::Ms shown = 0;
};

class FindMeGame : public ::testing::Test {
 protected:
  test::TempDir docs;
};

// ---- layout -----------------------------------------------------------------------------------

// On every device class and level, the closed first frame of each hiding object covers exactly one
// of the places where the face hides, and covers the face there: entering again and again shows
// the face at every place, always under one object, and each object hides it at one place.
TEST_F(FindMeGame, EachClosedObjectCoversItsHidingPlaceOnEveryClass) {
  for (const apptest::Device& d : apptest::devices()) {
    SCOPED_TRACE(app::deviceClassName(d.cls));
    test::TempDir dir;
    FindMe f(dir.path(), 1, d);
    for (int level = 1; level <= 3; ++level) {
      SCOPED_TRACE(level);
      f.level = level;
      std::set<int> hiders;
      std::set<std::pair<float, float>> places;
      for (int visit = 0; visit < 60 && int(hiders.size()) < kObjects[level]; ++visit) {
        f.enter();
        ASSERT_EQ(f.run.find("object" + std::to_string(kObjects[level] + 1)).alive(), false);
        eng::Sprite face = f.run.sprite("face");
        const eng::Point at = f.facePlace();
        places.insert({at.x, at.y});
        // The face's whole canvas lies under the closed object that hides it, and no other object
        // covers the place.
        int covering = 0, hider = 0;
        for (int k = 1; k <= kObjects[level]; ++k) {
          eng::Sprite o = f.object(k);
          EXPECT_EQ(o.frame(), 1);
          EXPECT_FALSE(o.playing());
          if (!apptest::drawnOnScreen(o).contains(at)) continue;
          ++covering;
          hider = k;
          const eng::Rect r = apptest::drawnOnScreen(o);
          const eng::Rect fr = face.contentBounds();
          EXPECT_TRUE(r.contains({fr.left(), fr.top()}) && r.contains({fr.right(), fr.bottom()}))
              << "object " << k << " leaves the face partly uncovered";
        }
        EXPECT_EQ(covering, 1);
        hiders.insert(hider);
        // Level 3's hand hangs above one of objects 2 to 5, never above object 1.
        eng::Node hand = f.run.find("hand");
        EXPECT_EQ(hand.alive(), level == 3);
        if (level == 3) {
          const eng::Rect first = apptest::drawnOnScreen(f.object(1));
          EXPECT_FALSE(hand.x() >= first.left() && hand.x() <= first.right());
          EXPECT_LT(hand.y(), at.y);
        }
      }
      EXPECT_EQ(int(hiders.size()), kObjects[level]) << "every object hides the face somewhere";
      EXPECT_EQ(int(places.size()), kObjects[level]);
    }
    EXPECT_EQ(f.e().trace().errors(), 0);
  }
}

// ---- guesses ------------------------------------------------------------------------------------

// Each level: a find plays the right sound and the effect at the face's place, and when the sound
// ends adds 10 points, saves them at the level's record and starts a new turn; a miss plays the
// wrong sound and, when it ends, starts a new turn with nothing added. During a guess the other
// objects and the back arrow do nothing.
TEST_F(FindMeGame, FindsScoreAndSaveMissesStartANewTurn) {
  for (int level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    test::TempDir dir;
    FindMe f(dir.path(), level);
    f.enter();
    EXPECT_EQ(f.run.text("timeValue"), "59");
    EXPECT_EQ(f.run.text("levelText"), "Level " + std::to_string(level));
    // The score bar and the back arrow lie above the turn.
    eng::Group view = f.run.view();
    EXPECT_EQ(view.child(view.count() - 1).name(), "back");

    const int right = f.hider();
    ASSERT_GT(right, 0);
    const eng::Point place = f.facePlace();
    eng::Node firstTurn = f.turnGroup();
    const eng::Ms at = f.e().now();
    f.tapObject(right);
    EXPECT_EQ(f.run.when("sound play " + sfx("mgame_right.mp3"), at), at);
    EXPECT_TRUE(f.object(right).playing());
    EXPECT_FALSE(f.object(right).hasTap());
    eng::Sprite effect = f.run.sprite("effect");
    EXPECT_TRUE(effect.visible());
    EXPECT_TRUE(effect.playing());
    EXPECT_FLOAT_EQ(effect.x(), place.x);
    EXPECT_FLOAT_EQ(effect.y(), place.y);
    EXPECT_EQ(view.child(view.count() - 1).name(), "back");

    // The lock: other objects and back do nothing while the sound plays.
    f.e().advance(100);
    const int other = right == 1 ? 2 : 1;
    f.tapObject(other);
    f.run.tapDrawn("back");
    f.e().advance(0);
    EXPECT_EQ(f.run.current(), "findmeGame");
    EXPECT_EQ(f.run.count("sound play " + sfx("mgame_wrong.mp3")), 0u);
    EXPECT_TRUE(f.object(other).hasTap());
    EXPECT_EQ(f.run.text("scoreText"), "Score: 0");

    f.e().advanceTo(at + f.run.length("mgame_right.mp3") - 1);
    EXPECT_EQ(f.run.text("scoreText"), "Score: 0");
    EXPECT_EQ(f.turnGroup(), firstTurn);
    f.e().advance(1);
    EXPECT_EQ(f.run.text("scoreText"), "Score: 10");
    EXPECT_EQ(f.run.when("file write findMeGame.json", at), f.e().now());
    auto file = f.run.file("findMeGame.json");
    ASSERT_TRUE(file);
    EXPECT_EQ((*file)[level - 1]["highScore"], 10);
    EXPECT_NE(f.turnGroup(), firstTurn);
    EXPECT_FALSE(firstTurn.alive());
    EXPECT_EQ(app::data.highScore, 10);

    // A miss.
    eng::Node secondTurn = f.turnGroup();
    const int wrong = f.another();
    const eng::Ms missAt = f.e().now();
    f.tapObject(wrong);
    EXPECT_EQ(f.run.when("sound play " + sfx("mgame_wrong.mp3"), missAt), missAt);
    f.e().advance(f.run.length("mgame_wrong.mp3"));
    EXPECT_EQ(f.run.text("scoreText"), "Score: 10");
    EXPECT_NE(f.turnGroup(), secondTurn);
    EXPECT_EQ(f.run.count("file write findMeGame.json"), 1u);
    // The clock ran on through both guesses.
    EXPECT_EQ(f.run.text("timeValue"), std::to_string(59 - (f.e().now() - f.shown) / 1000));

    // The level picture takes no taps; back saves and leaves.
    f.run.tap({app::centerX, app::H - 30});
    f.e().advance(0);
    EXPECT_EQ(f.run.count("sound play " + sfx("mgame_wrong.mp3")), 1u);
    const eng::Ms backAt = f.e().now();
    f.run.tapDrawn("back");
    f.e().advance(0);
    EXPECT_EQ(f.run.when("scene show findmeGameMenu", backAt), backAt);
    EXPECT_EQ(f.run.when("file write findMeGame.json", backAt), backAt);
    EXPECT_EQ(f.e().trace().errors(), 0);
  }
}

// ---- the end of time ------------------------------------------------------------------------------

// With no taps: at 59 s the cheers, the turn removed and the result box with the score and the
// best; the back arrow beneath it cannot be reached. The restart zeroes the score, starts a new
// turn and the clock at 59, and saves nothing.
TEST_F(FindMeGame, TimeUpThenRestart) {
  FindMe f(docs.path(), 2);
  test::writeFile(fs::path(docs.path()) / "findMeGame.json",
                       R"([{"highScore":0},{"highScore":70},{"highScore":0}])");
  f.enter();
  f.e().advanceTo(f.shown + 59000 - 1);
  EXPECT_EQ(f.run.count("sound play " + sfx("mgamecheers.mp3")), 0u);
  EXPECT_EQ(f.run.text("timeValue"), "1");
  f.e().advance(1);
  EXPECT_EQ(f.run.when("sound play " + sfx("mgamecheers.mp3")), f.shown + 59000);
  EXPECT_EQ(f.run.text("timeValue"), "0");
  EXPECT_FALSE(f.turnGroup());
  ASSERT_TRUE(f.run.find("resultBox"));
  EXPECT_EQ(f.run.text("boxScore"), "0");
  EXPECT_EQ(f.run.text("boxBest"), "70");
  f.run.tapDrawn("back");
  f.e().advance(3000);
  EXPECT_EQ(f.run.current(), "findmeGame");
  EXPECT_EQ(f.run.text("timeValue"), "0");

  const eng::Ms at = f.e().now();
  f.run.tapOn("boxButton");
  f.run.tapOn("boxButton");
  EXPECT_FALSE(f.run.find("resultBox"));
  EXPECT_EQ(f.run.text("scoreText"), "Score: 0");
  EXPECT_EQ(f.run.text("timeValue"), "59");
  EXPECT_TRUE(f.turnGroup());
  f.e().advance(1000);
  EXPECT_EQ(f.run.text("timeValue"), "58");
  EXPECT_EQ(f.run.count("file write findMeGame.json", at), 0u);
  EXPECT_EQ(f.e().trace().errors(), 0);
}

// A find whose sound ends after the time is up still counts for the best score and starts no turn;
// the box keeps its numbers and its button waits for the find.
TEST_F(FindMeGame, FindEndingAfterTimeUpScoresWithoutANewTurn) {
  FindMe f(docs.path(), 1);
  f.enter();
  const eng::Ms right = f.run.length("mgame_right.mp3");
  f.e().advanceTo(f.shown + 59000 - right / 2);
  f.tapObject(f.hider());
  f.e().advanceTo(f.shown + 59000);
  ASSERT_TRUE(f.run.find("resultBox"));
  EXPECT_EQ(f.run.text("boxScore"), "0");
  f.run.tapOn("boxButton");  // the guess still runs: nothing
  EXPECT_TRUE(f.run.find("resultBox"));

  f.e().advanceTo(f.shown + 59000 - right / 2 + right);
  EXPECT_EQ(f.run.text("scoreText"), "Score: 10");
  EXPECT_EQ((*f.run.file("findMeGame.json"))[0]["highScore"], 10);
  EXPECT_FALSE(f.turnGroup());
  EXPECT_EQ(f.run.text("boxScore"), "0");
  EXPECT_EQ(f.run.text("boxBest"), "0");
  f.run.tapOn("boxButton");
  EXPECT_FALSE(f.run.find("resultBox"));
  EXPECT_TRUE(f.turnGroup());
  EXPECT_EQ(f.run.text("scoreText"), "Score: 0");
}

// A guess sound that cannot be played counts as ended: the turn moves on and back works again.
TEST_F(FindMeGame, UnplayableGuessSoundsDoNotLockTheGame) {
  test::ResourcesCopy res({{"sounds/sfx/mgame_right.mp3", std::nullopt}, {"sounds/sfx/mgame_wrong.mp3", std::nullopt}});
  FindMe f(docs.path(), 2, apptest::devices()[0], res.path());
  f.enter();
  eng::Node first = f.turnGroup();
  f.tapObject(f.hider());
  f.e().advance(10);
  EXPECT_EQ(f.run.text("scoreText"), "Score: 10");
  EXPECT_NE(f.turnGroup(), first);
  eng::Node second = f.turnGroup();
  f.tapObject(f.another());
  f.e().advance(10);
  EXPECT_NE(f.turnGroup(), second);
  const eng::Ms at = f.e().now();
  f.run.tapDrawn("back");
  f.e().advance(0);
  EXPECT_EQ(f.run.when("scene show findmeGameMenu", at), at);
}

// ---- another device class -------------------------------------------------------------------------

// On iphoneTall: the face at its class's scale, a find scores and saves, the box's texts at the
// tall phone's layout.
TEST_F(FindMeGame, PlaysOnAnotherDeviceClass) {
  const apptest::Device& d = apptest::devices()[app::classIndex(app::DeviceClass::iphoneTall)];
  FindMe f(docs.path(), 3, d);
  f.enter();
  EXPECT_FLOAT_EQ(f.run.sprite("face").xScale(), 0.55f);
  EXPECT_FLOAT_EQ(f.object(1).xScale(), 0.9f);
  for (int n = 1; n <= 2; ++n) {
    f.tapObject(f.hider());
    f.e().advance(f.run.length("mgame_right.mp3"));
  }
  EXPECT_EQ(f.run.text("scoreText"), "Score: 20");
  EXPECT_EQ((*f.run.file("findMeGame.json"))[2]["highScore"], 20);
  f.e().advanceTo(f.shown + 59000);
  ASSERT_TRUE(f.run.find("resultBox"));
  EXPECT_EQ(f.run.text("boxScore"), "20");
  EXPECT_EQ(f.run.text("boxBest"), "20");
  const eng::Rect box = f.run.find("scoreBox").contentBounds();
  const eng::Rect score = f.run.find("boxScore").contentBounds();
  EXPECT_NEAR(score.left(), box.left() + 70, 0.01);
  EXPECT_NEAR(score.top(), box.top() + 120, 0.01);
  const eng::Rect button = f.run.find("boxButton").contentBounds();
  EXPECT_NEAR(button.left() + button.width / 2, box.right(), 0.01);
  EXPECT_EQ(f.e().trace().errors(), 0);
}

}  // namespace

namespace {

// Every turn drops the previous turn's objects in one step: the number of live display objects
// stays the same from turn to turn.
TEST(GamesObjects, FindMeTurnsDoNotAccumulate) {
  test::TempDir docs;
  FindMe f(docs.path(), 3);
  f.enter();
  f.tapObject(f.another());
  f.e().advance(f.run.length("mgame_wrong.mp3"));
  const std::size_t afterOne = f.e().display().liveCount();
  for (int turn = 0; turn < 20; ++turn) {
    f.tapObject(turn % 2 ? f.hider() : f.another());
    f.e().advance(std::max(f.run.length("mgame_wrong.mp3"), f.run.length("mgame_right.mp3")));
  }
  EXPECT_EQ(f.e().display().liveCount(), afterOne);
}

}  // namespace
