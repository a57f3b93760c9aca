// Every scene names the pictures its build shows, and every road to a switch has them asked for
// as soon as it is decided, so that a run that decodes ahead decodes them while the leaving plays
// (the click, the burst, the delay) rather than after the next scene is built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app_harness.h"
#include "scenes/games/levelmenu.h"

namespace {

// ---- what each build shows -------------------------------------------------------------------

// The settings that change what a build shows: the child of the story, the level menus' first
// visits and the level settings a level menu writes for its game.
struct Settings {
  const char* name;
  void (*set)(app::Data&);
};

void playLevel(app::Data& d, std::size_t row) {
  const games::LevelRow& r = games::kLevelRows[row];
  d.level = r.level;
  d.levelValue = r.levelValue;
  d.pairValue = r.pairValue;
  d.coverImg = r.coverImg;
  d.time = 60;
}

void menusSeen(app::Data& d) { d.mGameOverlayFlag = d.findMeGameOverlayFlag = false; }

const Settings kSettings[] = {
    {"the girl, first visits, level 1", [](app::Data& d) { playLevel(d, 0); }},
    {"the boy, level 1", [](app::Data& d) {
       d.charName = "boy";
       menusSeen(d);
       playLevel(d, 0);
     }},
    {"level 2", [](app::Data& d) {
       menusSeen(d);
       playLevel(d, 1);
     }},
    {"level 3", [](app::Data& d) {
       menusSeen(d);
       playLevel(d, 2);
     }},
};

// The picture files and sheet images of every object under the group, hidden ones included.
std::set<std::string> picturesUnder(eng::Group g) {
  std::vector<eng::Node> nodes;
  apptest::collect(g, nodes);
  std::set<std::string> out;
  for (const eng::Node& n : nodes) {
    if (n.kind() == eng::NodeKind::Picture) {
      const eng::Image& image = eng::Picture(n.shared()).image();
      if (!image.empty() && !image.inMemory()) out.insert(image.path());
    } else if (n.kind() == eng::NodeKind::Sprite) {
      if (const eng::SheetRef sheet = eng::Sprite(n.shared()).sheet()) out.insert(sheet->image);
    }
  }
  return out;
}

class ScenePictures : public ::testing::TestWithParam<std::size_t> {};

// Every registered scene, built headless on a device class with each of the settings: what its
// build shows is named by its list (the shared sheets that stay decoded for the run aside), and
// what its list names is a picture among the resources.
TEST_P(ScenePictures, EveryBuildShowsOnlyWhatItsSceneNames) {
  const apptest::Device& device = apptest::devices()[GetParam()];
  for (const Settings& settings : kSettings) {
    apptest::World world(device);
    eng::Engine& e = world.engine();
    app::buildSharedSheets();
    app::installScenes();
    std::set<std::string> shared;  // kept for the run
    for (const app::SharedSheetSpec& row : app::sharedSheetTable())
      if (const eng::SheetRef s = app::sharedSheet(row.sheet).sheet; s && row.picture == eng::SheetPicture::WhileHeld)
        shared.insert(s->image);
    app::Data state;
    settings.set(state);
    std::set<std::string> checked;  // listed pictures already looked for among the resources
    for (const std::string& name : app::registeredScenes()) {
      SCOPED_TRACE(name + " with " + settings.name);
      app::data = state;
      const std::vector<std::string> named = app::scenePictures(name);
      const std::set<std::string> listed(named.begin(), named.end());
      e.start([&] { app::switchToScene(name); });
      ASSERT_EQ(e.scenes().displayName(e.scenes().current()), name);
      for (const std::string& path : picturesUnder(e.scenes().viewOf(e.scenes().current())))
        EXPECT_TRUE(shared.count(path) || listed.count(path)) << "shows " << path << ", which its list leaves out";
      for (const std::string& path : listed)
        EXPECT_TRUE(!checked.insert(path).second || e.images().size(path).width > 0)
            << "names " << path << ", which is no picture";
    }
    EXPECT_EQ(e.trace().errors(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(App, ScenePictures, ::testing::Range<std::size_t>(0, app::kDeviceClassCount),
                         [](const ::testing::TestParamInfo<std::size_t>& device) {
                           return std::string(app::deviceClassName(apptest::devices()[device.param].cls));
                         });

// ---- the roads to a switch -------------------------------------------------------------------

// A run that decodes pictures ahead, with no window: its clock moves only as the test says, and a
// picture asked for stays asked for.
class DecodingAhead {
  // The test environment's dummy sound driver (a run without a sound device plays silently).
  bool dummySound_ = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;
  apptest::World world_{apptest::devices()[0], [](eng::EngineOptions& o) { o.headless = false; }};

 public:
  DecodingAhead() {
    app::buildSharedSheets();
    app::installScenes();
  }

  eng::Engine& e = world_.engine();
  void go(const std::string& name) {
    e.start([&] { app::switchToScene(name); });
  }
  std::string current() { return e.scenes().displayName(e.scenes().current()); }
  eng::Group view() { return e.scenes().viewOf(e.scenes().current()); }
  void tap(eng::Point p) { e.tap(p.x, p.y); }
  void tapCentre(eng::Node n) { tap(apptest::centreOf(n.contentBounds())); }
  void tapOn(const std::string& name) {
    const eng::Node n = apptest::findNamed(view(), name);
    ASSERT_TRUE(n) << name;
    if (n.kind() == eng::NodeKind::Sprite)
      tap(apptest::centreOf(apptest::drawnOnScreen(eng::Sprite(n.shared()))));
    else
      tapCentre(n);
  }
  // The first sprite of a shared sheet in the current view.
  eng::Sprite spriteOf(const char* sharedSheet) {
    std::vector<eng::Node> nodes;
    apptest::collect(view(), nodes);
    for (const eng::Node& n : nodes)
      if (n.kind() == eng::NodeKind::Sprite && eng::Sprite(n.shared()).sheet() == app::sharedSheet(sharedSheet).sheet)
        return eng::Sprite(n.shared());
    return eng::Sprite();
  }
};

struct Road {
  const char* name;
  const char* from;  // the scene where the switch is decided ("" for the loading screen)
  const char* to;
  std::function<void(DecodingAhead&)> start;   // from a fresh run to just before the decision
  std::function<void(DecodingAhead&)> decide;  // the tap, the step or the build that decides
  // The settings the next scene will be built with, where the road writes them only at its end.
  void (*settles)(app::Data&) = nullptr;
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

void noStart(DecodingAhead&) {}

// The answer to the number gate's challenge as it reads on the screen ("four, nine, zero").
std::vector<std::string> gateKeys(DecodingAhead& run) {
  static const std::vector<std::string> words = {"zero", "one", "two", "three", "four",
                                                 "five", "six", "seven", "eight", "nine"};
  std::vector<eng::Node> nodes;
  apptest::collect(run.view(), nodes);
  std::string line;
  for (const eng::Node& n : nodes)
    if (n.kind() == eng::NodeKind::Text && line.empty()) line = eng::Text(n.shared()).text();
  std::vector<std::string> keys;
  for (std::size_t from = 0; from <= line.size();) {
    const std::size_t end = std::min(line.find(", ", from), line.size());
    const auto word = std::find(words.begin(), words.end(), line.substr(from, end - from));
    keys.push_back(std::to_string(word - words.begin()));
    from = end + 2;
  }
  return keys;
}

const std::vector<Road>& roads() {
  static const std::vector<Road> table = {
      {"LoadingScreenToSplash", "", "splash", noStart,
       [](DecodingAhead& r) {
         app::startUp(r.e);
         r.e.advance(app::kPreparationDelay);
       }},
      {"SplashToMenu", "splash", "menu", noStart, [](DecodingAhead& r) { r.go("splash"); }},
      {"MenuTapOnHow", "menu", "howOne",
       [](DecodingAhead& r) {
         r.go("menu");
         r.e.advance(1800);  // the buttons have dropped in
       },
       [](DecodingAhead& r) { r.tapOn("howOne"); }},
      {"NextArrowOfALesson", "howSeven", "howEight",
       [](DecodingAhead& r) {
         r.go("howSeven");
         r.e.advance(2600);  // the arrows are shown
       },
       [](DecodingAhead& r) { r.tap(apptest::centreOf(apptest::drawnOnScreen(r.spriteOf("nextSheet")))); }},
      {"IntroCard", "howFiveIntro", "howFive", noStart, [](DecodingAhead& r) { r.go("howFiveIntro"); }},
      {"CharacterChoice", "select", "whatStart", [](DecodingAhead& r) { r.go("select"); },
       [](DecodingAhead& r) { r.tapOn("select_boy"); }},
      {"StoryPageStep", "whatSix", "dhisumdhisumintro", [](DecodingAhead& r) { r.go("whatSix"); },
       [](DecodingAhead& r) { r.e.advance(4000); }},  // its timer decides, 1000 ms before the switch
      {"GamesHubTap", "gameMenu", "findmeGameMenu", [](DecodingAhead& r) { r.go("gameMenu"); },
       [](DecodingAhead& r) { r.tapOn("findmeGameMenu"); }},
      {"FindMeLevel", "findmeGameMenu", "findmeGame",
       [](DecodingAhead& r) {
         app::data.findMeGameOverlayFlag = false;
         r.go("findmeGameMenu");
       },
       [](DecodingAhead& r) { r.tapOn("Medium"); },
       [](app::Data& d) {
         d.level = 2;
         d.time = 60;
       }},
      {"MemoryLevel", "memoryGameMenu", "memoryGame",
       [](DecodingAhead& r) {
         app::data.mGameOverlayFlag = false;
         r.go("memoryGameMenu");
       },
       [](DecodingAhead& r) { r.tapOn("Hard"); },
       [](app::Data& d) {
         d.level = 3;
         d.levelValue = 20;
         d.pairValue = 10;
         d.coverImg = "mgamehard";
       }},
      {"GateEntry", "passcode", "parent", [](DecodingAhead& r) { r.go("passcode"); },
       [](DecodingAhead& r) {
         for (const std::string& key : gateKeys(r)) r.tapOn(key);
       }},
  };
  return table;
}

class SwitchRoads : public ::testing::TestWithParam<Road> {};

// At the moment a road decides its switch, the next scene is not built yet (its click, burst or
// delay still runs), and every picture it will show is asked for; before, none that the road's
// own scene does not show was.
TEST_P(SwitchRoads, AskForTheNextScenesPicturesWhenTheSwitchIsDecided) {
  const Road& road = GetParam();
  DecodingAhead run;
  ASSERT_TRUE(run.e.decodesAhead());
  road.start(run);
  app::Data settings = app::data;
  if (road.settles) road.settles(settings);
  const std::vector<std::string> next = app::scenePictures(road.to, settings);
  std::vector<std::string> fresh;  // not asked for before the decision
  for (const std::string& path : next)
    if (!run.e.pictureAhead(path)) fresh.push_back(path);
  ASSERT_FALSE(fresh.empty());

  road.decide(run);
  EXPECT_EQ(run.current(), road.from) << "the switch came at once";
  for (const std::string& path : next) EXPECT_TRUE(run.e.pictureAhead(path)) << path;
  EXPECT_EQ(run.e.trace().errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(App, SwitchRoads, ::testing::ValuesIn(roads()),
                         [](const ::testing::TestParamInfo<Road>& road) { return std::string(road.param.name); });

// ---- the switches with nothing to wait for ------------------------------------------------------

// A scene whose build offers to show another at once: a back or home button that switches on its
// tap, a button that opens a pop-up.
struct AtOnce {
  const char* name;
  const char* from;
  const char* to;
  void (*settings)(app::Data&) = nullptr;  // those `from` is built with
};

void PrintTo(const AtOnce& road, std::ostream* out) { *out << road.name; }

void levelOne(app::Data& d) {
  menusSeen(d);
  playLevel(d, 0);
}

const AtOnce kAtOnce[] = {
    {"FindMeBack", "findmeGame", "findmeGameMenu", levelOne},
    {"MemoryBack", "memoryGame", "memoryGameMenu", levelOne},
    {"FindMeMenuBack", "findmeGameMenu", "gameMenu", menusSeen},
    {"MemoryMenuBack", "memoryGameMenu", "gameMenu", menusSeen},
    {"GamesHome", "gameMenu", "menu"},
    {"Credits", "parent", "cradits"},
    {"Articles", "parent", "articles"},
};

class AtOnceSwitches : public ::testing::TestWithParam<AtOnce> {};

// While a scene that may show another at once is up, every picture that one shows at its build is
// asked for, though nothing has decided to show it.
TEST_P(AtOnceSwitches, AskForTheirTargetsPicturesWhileTheSceneIsShown) {
  const AtOnce& road = GetParam();
  DecodingAhead run;
  ASSERT_TRUE(run.e.decodesAhead());
  if (road.settings) road.settings(app::data);
  const std::vector<std::string> own = app::scenePictures(road.from);
  std::vector<std::string> fresh;  // what the target shows and the scene itself does not
  for (const std::string& path : app::scenePictures(road.to))
    if (std::find(own.begin(), own.end(), path) == own.end()) fresh.push_back(path);
  ASSERT_FALSE(fresh.empty());
  for (const std::string& path : fresh) ASSERT_FALSE(run.e.pictureAhead(path)) << path;

  run.go(road.from);
  run.e.advance(10);
  EXPECT_EQ(run.current(), road.from);
  for (const std::string& path : fresh) EXPECT_TRUE(run.e.pictureAhead(path)) << path;
  EXPECT_EQ(run.e.trace().errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(App, AtOnceSwitches, ::testing::ValuesIn(kAtOnce),
                         [](const ::testing::TestParamInfo<AtOnce>& road) { return std::string(road.param.name); });

// A headless run decodes nothing ahead, so a road asks for nothing.
TEST(SwitchRoadsHeadless, AskForNothing) {
  apptest::World world;
  eng::Engine& e = world.engine();
  app::buildSharedSheets();
  app::installScenes();
  EXPECT_FALSE(e.decodesAhead());
  e.start([] { app::switchToScene("howFiveIntro"); });
  for (const std::string& path : app::scenePictures("howFive")) EXPECT_FALSE(e.pictureAhead(path)) << path;
}

}  // namespace
