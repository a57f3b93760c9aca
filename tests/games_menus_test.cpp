// The Games hub and the two level menus, driven headless: the hub's buttons and home, the
// instructions cards once per run, the level buttons and the settings they write, the music switch.
#include <gtest/gtest.h>

#include <string>

#include "games_support.h"
#include "scenes/games/levelmenu.h"

namespace {

using gamestest::Launch;
using gamestest::sfx;

class GamesMenus : public ::testing::Test {
 protected:
  test::TempDir docs;
  Launch run{docs.path()};
  eng::Engine& e = run.e();
};

// ---- the hub ----------------------------------------------------------------------------------

// Each game button clicks "select.mp3" (no dimming) and opens its level menu when the click ends;
// while the click plays, the other button and home do nothing.
TEST_F(GamesMenus, HubButtonsClickThenOpenTheirLevelMenu) {
  for (const char* menu : {"memoryGameMenu", "findmeGameMenu"}) {
    SCOPED_TRACE(menu);
    run.go("gameMenu");
    const eng::Ms tapAt = e.now();
    const std::string other = std::string(menu) == "memoryGameMenu" ? "findmeGameMenu" : "memoryGameMenu";
    run.tapOn(menu);
    EXPECT_FLOAT_EQ(run.find(menu).alpha(), 1.f);
    EXPECT_EQ(run.when("sound play " + sfx("select.mp3"), tapAt), tapAt);
    e.advance(run.length("select.mp3") / 2);
    run.tapOn(other);
    run.tap({50, 50});
    EXPECT_EQ(run.count("sound play " + sfx("select.mp3"), tapAt), 1u);
    EXPECT_EQ(run.current(), "gameMenu");
    e.advanceTo(tapAt + run.length("select.mp3"));
    EXPECT_EQ(run.when("scene show " + std::string(menu), tapAt), tapAt + run.length("select.mp3"));
    EXPECT_EQ(run.current(), menu);
  }
  // The game buttons stand 225 either side of the centre.
  run.go("gameMenu");
  EXPECT_FLOAT_EQ(gamestest::centre(run.find("memoryGameMenu")).x, app::centerX - 225);
  EXPECT_FLOAT_EQ(gamestest::centre(run.find("findmeGameMenu")).x, app::centerX + 225);
  EXPECT_EQ(e.trace().errors(), 0);
}

TEST_F(GamesMenus, HubHomeLeavesAtOnceWithoutASoundAndPlaysNoMusic) {
  run.go("gameMenu");
  e.advance(100);
  EXPECT_EQ(run.count("sound loop " + sfx("menu_nomalbg.mp3")), 0u);
  const eng::Ms at = e.now();
  run.tap({50, 50});
  e.advance(0);
  EXPECT_EQ(run.when("scene show menu", at), at);
  EXPECT_EQ(run.count("sound play " + sfx("select.mp3")), 0u);
}

// ---- level menus ------------------------------------------------------------------------------

// The first visit of each menu in a run shows its card over the menu; the first tap anywhere
// removes it and does nothing else. Later visits show no card; the other menu keeps its own.
TEST_F(GamesMenus, InstructionsCardOncePerRunAndMenu) {
  run.go("memoryGameMenu");
  ASSERT_TRUE(run.find("instructionsCard"));
  EXPECT_FALSE(app::data.mGameOverlayFlag);
  EXPECT_TRUE(app::data.findMeGameOverlayFlag);
  // A tap on a level button under the card only removes the card.
  run.tapOn("Easy");
  e.advance(1000);
  EXPECT_FALSE(run.find("instructionsCard"));
  EXPECT_EQ(run.count("sound play " + sfx("menuclick.mp3")), 0u);
  EXPECT_EQ(run.current(), "memoryGameMenu");
  EXPECT_FLOAT_EQ(run.find("Easy").alpha(), 1.f);

  // Into the game and back: no card.
  run.tapOn("Easy");
  e.advance(run.length("menuclick.mp3"));
  ASSERT_EQ(run.current(), "memoryGame");
  run.tapDrawn("back");
  e.advance(0);
  ASSERT_EQ(run.current(), "memoryGameMenu");
  EXPECT_FALSE(run.find("instructionsCard"));

  // The find-me menu shows its own card on its first visit, then never again.
  run.go("findmeGameMenu");
  e.advance(0);
  ASSERT_TRUE(run.find("instructionsCard"));
  run.tap({app::centerX, app::centerY});
  EXPECT_FALSE(run.find("instructionsCard"));
  run.go("gameMenu");
  run.go("findmeGameMenu");
  e.advance(0);
  EXPECT_FALSE(run.find("instructionsCard"));
  EXPECT_EQ(e.trace().errors(), 0);
}

// Every level button of both menus: it dims, clicks, and when the click ends writes its level's
// settings and opens the game, whose clock starts from the level's limit.
TEST_F(GamesMenus, LevelButtonsWriteTheirSettingsAndOpenTheGame) {
  struct Case {
    const char* menu;
    const char* button;
    const char* game;
    int level, levelValue, pairValue;
    const char* cover;
    int time;  // the clock's limit
  };
  const Case cases[] = {
      {"memoryGameMenu", "Easy", "memoryGame", 1, 6, 3, "mgameeasy", 30},
      {"memoryGameMenu", "Medium", "memoryGame", 2, 8, 4, "mgamemedium", 60},
      {"memoryGameMenu", "Hard", "memoryGame", 3, 20, 10, "mgamehard", 120},
      {"findmeGameMenu", "Easy", "findmeGame", 1, 0, 0, "", 60},
      {"findmeGameMenu", "Medium", "findmeGame", 2, 0, 0, "", 60},
      {"findmeGameMenu", "Hard", "findmeGame", 3, 0, 0, "", 60},
  };
  app::data.mGameOverlayFlag = app::data.findMeGameOverlayFlag = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " " + c.button);
    app::data.levelValue = app::data.pairValue = app::data.level = app::data.time = 0;
    app::data.coverImg.clear();
    run.go(c.menu);
    e.advance(100);
    const eng::Ms tapAt = e.now();
    run.tapOn(c.button);
    EXPECT_FLOAT_EQ(run.find(c.button).alpha(), 0.5f);
    // A second level button and the back button do nothing while the click plays.
    for (const char* other : {"Easy", "Medium", "Hard"}) run.tapOn(other);
    run.tap({50, 50});
    for (const char* other : {"Easy", "Medium", "Hard"})
      EXPECT_FLOAT_EQ(run.find(other).alpha(), std::string(other) == c.button ? 0.5f : 1.f) << other;
    EXPECT_EQ(app::data.level, 0);  // nothing written before the click ends
    e.advanceTo(tapAt + run.length("menuclick.mp3"));
    EXPECT_EQ(run.count("sound play " + sfx("menuclick.mp3"), tapAt), 1u);
    EXPECT_EQ(run.when("scene show " + std::string(c.game), tapAt), tapAt + run.length("menuclick.mp3"));
    EXPECT_EQ(app::data.level, c.level);
    EXPECT_EQ(app::data.levelValue, c.levelValue);
    EXPECT_EQ(app::data.pairValue, c.pairValue);
    EXPECT_EQ(app::data.coverImg, c.cover);
    EXPECT_EQ(run.text("timeValue"), std::to_string(c.time - 1));
    EXPECT_EQ(run.text("levelText"), "Level " + std::to_string(c.level));
  }
  EXPECT_EQ(e.trace().errors(), 0);
}

// A name other than "Easy" and "Medium" counts as the hard level.
TEST(GamesLevelTable, UnknownNamesAreTheHardLevel) {
  EXPECT_EQ(games::levelRow("Easy").level, 1);
  EXPECT_EQ(games::levelRow("Medium").level, 2);
  EXPECT_EQ(games::levelRow("Hard").level, 3);
  EXPECT_EQ(games::levelRow("easy").level, 3);
  EXPECT_EQ(games::levelRow("").level, 3);
}

// The menus lay out the title at its class's left edge and scale, the buttons 10 right of it.
TEST(GamesMenuLayout, TitleAndButtonsByDeviceClass) {
  const float lefts[] = {70, 160, 40, 130, 45, 110, 80};
  const float xScales[] = {0.45f, 0.4f, 0.45f, 0.35f, 0.44f, 0.4f, 0.4f};
  for (const apptest::Device& d : apptest::devices()) {
    SCOPED_TRACE(app::deviceClassName(d.cls));
    test::TempDir docs;
    Launch run(docs.path(), d);
    app::data.mGameOverlayFlag = app::data.findMeGameOverlayFlag = false;
    for (const char* menu : {"memoryGameMenu", "findmeGameMenu"}) {
      run.go(menu);
      const eng::Rect title = run.find("title").contentBounds();
      EXPECT_NEAR(title.left(), lefts[app::classIndex(d.cls)], 0.01) << menu;
      EXPECT_FLOAT_EQ(run.find("title").xScale(), xScales[app::classIndex(d.cls)]) << menu;
      if (std::string(menu) == "findmeGameMenu")
        EXPECT_NEAR(title.bottom(), app::centerY + app::BH / 2, 0.01);
      else
        EXPECT_NEAR(title.top() + title.height / 2, app::centerY, 0.01);
      const float dys[] = {-150, 0, 150};
      int i = 0;
      for (const char* b : {"Easy", "Medium", "Hard"}) {
        const eng::Rect r = run.find(b).contentBounds();
        EXPECT_NEAR(r.left(), title.right() + 10, 0.01) << b;
        EXPECT_NEAR(r.top() + r.height / 2, app::centerY + dys[i++], 0.01) << b;
        EXPECT_LE(r.right(), app::W) << b;
      }
      const eng::Rect on = run.find("ON").contentBounds();
      EXPECT_NEAR(on.left() + on.width / 2, app::W - 50, 0.01);
    }
    EXPECT_EQ(run.e().trace().errors(), 0);
  }
}

// ---- the music switch ---------------------------------------------------------------------------

// Entering with the music switched off: "OFF" shows and the music is paused at once; tapping
// "OFF" resumes it and shows "ON"; tapping "ON" pauses it again.
TEST_F(GamesMenus, MusicSwitchPausesAndResumes) {
  const std::string music = sfx("menu_nomalbg.mp3");
  app::data.soundFlag = true;
  app::data.mGameOverlayFlag = false;
  run.go("memoryGameMenu");
  const eng::Ms shown = e.now();
  EXPECT_EQ(run.when("sound loop " + music, shown), shown);
  EXPECT_EQ(run.when("sound pause " + music, shown), shown);
  EXPECT_TRUE(run.find("OFF").visible());
  EXPECT_FALSE(run.find("ON").visible());

  e.advance(500);
  run.tap({app::W - 50, 50});
  EXPECT_FALSE(app::data.soundFlag);
  EXPECT_EQ(run.when("sound resume " + music, shown), e.now());
  EXPECT_TRUE(run.find("ON").visible());
  EXPECT_FALSE(run.find("OFF").visible());

  e.advance(500);
  run.tap({app::W - 50, 50});
  EXPECT_TRUE(app::data.soundFlag);
  EXPECT_EQ(run.count("sound pause " + music), 2u);
}

// Switching the music off while a level button's click plays: the click plays on, the switch to the
// game still happens, and the game plays no music. The flag holds for the run and both menus; a
// new launch starts with the music on.
TEST(GamesMusic, SwitchedOffDuringTheClickSilencesTheGameForTheRun) {
  test::TempDir docs;
  const std::string music = sfx("menu_nomalbg.mp3");
  {
    Launch run(docs.path());
    eng::Engine& e = run.e();
    app::data.mGameOverlayFlag = app::data.findMeGameOverlayFlag = false;
    run.go("memoryGameMenu");
    e.advance(100);
    const eng::Ms tapAt = e.now();
    run.tapOn("Medium");
    e.advance(run.length("menuclick.mp3") / 2);
    run.tapOn("ON");
    EXPECT_EQ(run.count("sound pause " + music), 1u);
    e.advanceTo(tapAt + run.length("menuclick.mp3"));
    EXPECT_EQ(run.when("sound end " + sfx("menuclick.mp3"), tapAt), tapAt + run.length("menuclick.mp3"));
    ASSERT_EQ(run.current(), "memoryGame");
    const eng::Ms gameAt = e.now();
    e.advance(5000);
    EXPECT_EQ(run.count("sound loop " + music, gameAt), 0u);

    // The other menu and its game obey the same flag.
    run.go("findmeGameMenu");
    e.advance(0);
    EXPECT_TRUE(run.find("OFF").visible());
    const eng::Ms menuAt = e.now();
    EXPECT_EQ(run.when("sound pause " + music, menuAt), menuAt);
    run.go("findmeGame");
    e.advance(1000);
    EXPECT_EQ(run.count("sound loop " + music, menuAt + 1), 0u);
  }
  Launch again(docs.path());
  EXPECT_FALSE(app::data.soundFlag);
  app::data.mGameOverlayFlag = false;
  again.go("memoryGameMenu");
  again.e().advance(0);
  EXPECT_TRUE(again.find("ON").visible());
  EXPECT_EQ(again.count("sound pause " + music), 0u);
  again.tapOn("Easy");
  again.e().advance(again.length("menuclick.mp3"));
  ASSERT_EQ(again.current(), "memoryGame");
  EXPECT_EQ(again.when("sound loop " + music, again.e().now()), again.e().now());
}

}  // namespace
