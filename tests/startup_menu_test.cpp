// Start-up, the loading screen, the splash and the main menu, driven headless as the program runs
// them: timings read back from the trace, taps in content units, layouts read from the display tree.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "app/startup.h"
#include "app_harness.h"

namespace fs = std::filesystem;

namespace {

std::string sfx(const std::string& file) { return app::Data::sfxSounds + file; }

std::optional<eng::Json> decodeFile(const fs::path& path) {
  if (!fs::exists(path)) return std::nullopt;
  return eng::decodeJson(test::readFile(path));
}

struct Profile {
  const char* model;
  int pixelW;
  int pixelH;
};
constexpr Profile kIpad{"iPad", 768, 1024};

// One launch of the app, started the way the program starts it.
class AppRun {
 public:
  explicit AppRun(const std::string& documents, Profile p = kIpad,
                  const std::string& resources = test::resourcesDir()) {
    eng::EngineOptions o = test::headlessOptions(documents, p.model, p.pixelW, p.pixelH);
    o.resources = resources;
    engine_ = std::make_unique<eng::Engine>(o);
    app::startUp(*engine_);
  }
  eng::Engine& e() { return *engine_; }
  eng::Ms length(const std::string& sfxFile) { return e().audio().length(sfx(sfxFile)); }
  // When the splash's sound ends and the menu shows.
  eng::Ms menuTime() { return app::kPreparationDelay + app::kLoadingWait + 1000 + length("splash.mp3"); }
  void toMenu() { e().advanceTo(menuTime()); }
  std::size_t count(const std::string& prefix) { return test::traceOf(e(), prefix).size(); }
  eng::Ms timeOf(const std::string& text, eng::Ms from = 0) { return test::timeOf(e(), text, from); }
  std::string current() { return e().scenes().displayName(e().scenes().current()); }

  // The content group of a scene that is shown, and its layers.
  eng::Group content(const std::string& scene) {
    eng::Group view = e().scenes().viewOf(app::sceneId(scene));
    return view.count() > 0 ? eng::Group(view.child(0).shared()) : eng::Group();
  }
  eng::Node layer(const std::string& scene, int i) { return content(scene).child(i); }
  eng::Sprite menuSprite(int i) { return eng::Sprite(layer("menu", i).shared()); }
  // The menu button that opens the named scene.
  eng::Sprite button(const std::string& opens) {
    eng::Group c = content("menu");
    for (int i = 0; i < c.count(); ++i)
      if (c.child(i).name() == opens) return eng::Sprite(c.child(i).shared());
    ADD_FAILURE() << "no menu button named " << opens;
    return eng::Sprite();
  }
  void tap(eng::Point p) { e().tap(p.x, p.y); }

 private:
  std::unique_ptr<eng::Engine> engine_;
};

// The five buttons in layer order, by the scene each opens.
const std::array<std::string, 5> kButtons = {"select", "howOne", "dodragIntro", "gameMenu", "passcode"};
constexpr eng::Ms kEntrance = 1791;  // the last entrance frame ends with the "I am" picture's pass

// The resting drawing of a menu sprite (its last frame) in content units.
eng::Rect restingDrawing(const eng::Sprite& s) {
  const eng::Rect d = s.drawnRect(s.sequence().count);
  const eng::Point a = s.localToContent({d.x, d.y});
  const eng::Point b = s.localToContent({d.right(), d.bottom()});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}
eng::Point restingCentre(const eng::Sprite& s) { return apptest::centreOf(restingDrawing(s)); }

void expectRect(const eng::Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 0.01);
  EXPECT_NEAR(r.y, y, 0.01);
  EXPECT_NEAR(r.width, w, 0.01);
  EXPECT_NEAR(r.height, h, 0.01);
}

void expectScale(const eng::Node& n, app::ScalePair s) {
  EXPECT_FLOAT_EQ(n.xScale(), s.x);
  EXPECT_FLOAT_EQ(n.yScale(), s.y);
}

}  // namespace

// ---- start-up: loading screen, first-run copy, splash ------------------------------------------

TEST(StartupFirstLaunch, LoadingScreenThenSplashThenMenuWhateverIsTapped) {
  for (bool taps : {false, true}) {
    SCOPED_TRACE(taps ? "tapping all over" : "no taps");
    test::TempDir docs;
    AppRun run(docs.path());
    eng::Engine& e = run.e();
    // A grid over the whole screen, home's corner and the menu buttons' places included.
    auto tapAll = [&] {
      if (!taps) return;
      for (float x = 50; x < app::W; x += 100)
        for (float y = 50; y < app::H; y += 100) e.tap(x, y);
    };

    tapAll();
    e.advanceTo(1999);
    tapAll();
    EXPECT_TRUE(app::loadingGroup().alive());
    for (const char* f : app::kFirstRunFiles) EXPECT_FALSE(fs::exists(fs::path(docs.path()) / f)) << f;

    e.advanceTo(2000);
    EXPECT_EQ(test::traceOf(e, "file write"),
              (std::vector<std::string>{"2000 file write articlesinfo.json", "2000 file write mGame.json",
                                        "2000 file write findMeGame.json"}));
    for (const char* f : app::kFirstRunFiles) {
      auto copied = decodeFile(fs::path(docs.path()) / f);
      ASSERT_TRUE(copied) << f;
      EXPECT_EQ(*copied, *decodeFile(fs::path(test::resourcesDir()) / f)) << f;  // same data
    }
    EXPECT_TRUE(app::sharedSheetsBuilt());

    e.advanceTo(9000);
    tapAll();
    e.advanceTo(16999);
    tapAll();
    EXPECT_EQ(run.count("scene "), 0u);
    EXPECT_TRUE(app::loadingGroup().alive());

    e.advanceTo(17000);
    EXPECT_EQ(run.timeOf("scene show splash"), 17000);
    EXPECT_FALSE(app::loadingGroup().alive());
    tapAll();
    e.advanceTo(17999);
    tapAll();
    e.advanceTo(18500);
    tapAll();

    const eng::Ms menu = run.menuTime();
    e.advanceTo(menu + 60000);
    EXPECT_EQ(run.timeOf("sound play " + sfx("splash.mp3")), 18000);
    EXPECT_EQ(run.timeOf("scene show menu"), menu);
    EXPECT_EQ(run.timeOf("sound loop " + sfx("menu_nomalbg.mp3")), menu);
    EXPECT_EQ(test::traceOf(e, "scene "),
              (std::vector<std::string>{"17000 scene show splash", std::to_string(menu) + " scene hide splash",
                                        std::to_string(menu) + " scene show menu"}));
    // Nothing but the splash sound before the menu, and the music runs on, never stopped.
    EXPECT_EQ(run.count("sound play"), 1u);
    EXPECT_EQ(run.count("sound loop"), 1u);
    EXPECT_EQ(run.timeOf("sound stop-all", menu + 1), -1);
    EXPECT_EQ(run.count("sound end " + sfx("menu_nomalbg.mp3")), 0u);
    EXPECT_EQ(run.current(), "menu");
    EXPECT_EQ(e.trace().errors(), 0);
  }
}

TEST(StartupSecondLaunch, LeavesFoundFilesUntouchedAndCopiesOnlyTheMissingOne) {
  test::TempDir docs;
  const fs::path dir = docs.path();
  {
    AppRun first(docs.path());
    first.e().advanceTo(2000);
  }
  // A game's own scores, even unreadable ones, are the game's business; start-up keeps them.
  const std::string scores = "[{\"highScore\":7},{\"highScore\":3}";
  test::writeFile(dir / "mGame.json", scores);
  const std::string articles = test::readFile(dir / "articlesinfo.json");
  fs::remove(dir / "findMeGame.json");

  AppRun second(docs.path());
  second.e().advanceTo(17000);
  EXPECT_EQ(test::traceOf(second.e(), "file write"), (std::vector<std::string>{"2000 file write findMeGame.json"}));
  EXPECT_EQ(test::readFile(dir / "mGame.json"), scores);
  EXPECT_EQ(test::readFile(dir / "articlesinfo.json"), articles);
  EXPECT_EQ(decodeFile(dir / "findMeGame.json"), decodeFile(fs::path(test::resourcesDir()) / "findMeGame.json"));
  // Nothing copied or not, the loading screen stands its full time.
  EXPECT_EQ(second.timeOf("scene show splash"), 17000);
  EXPECT_EQ(second.count("scene show"), 1u);
}

TEST(StartupBadInput, UnwritableDocumentsFolderStillReachesTheMenuAndTheNextLaunchCopies) {
  test::TempDir base;
  // A file where the documents folder should be: nothing can be written there, not even by root.
  const std::string docs = base.path() + "/documents";
  test::writeFile(docs, "in the way");
  {
    AppRun run(docs);
    run.toMenu();
    EXPECT_EQ(run.count("file write"), 0u);
    for (const char* f : app::kFirstRunFiles)
      EXPECT_NE(run.timeOf("console saveData: could not write " + std::string(f) +
                           " in the documents folder; nothing was written"),
                -1)
          << f;
    EXPECT_EQ(run.timeOf("scene show menu"), run.menuTime());
    EXPECT_EQ(run.e().trace().errors(), 0);
  }
  fs::remove(docs);
  AppRun next(docs);
  next.e().advanceTo(2000);
  EXPECT_EQ(next.count("file write"), 3u);
  for (const char* f : app::kFirstRunFiles) EXPECT_TRUE(fs::exists(fs::path(docs) / f)) << f;
}

namespace {

using test::ResourcesCopy;

}  // namespace

TEST(StartupBadInput, PackagedJsonMissingOrBrokenIsCopiedAsAnEmptyList) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"articlesinfo.json", std::nullopt},
      {"mGame.json", "[{\"highScore\": 0},"},
      {"findMeGame.json", ""},
  };
  for (const auto& [file, packaged] : cases) {
    SCOPED_TRACE(file);
    ResourcesCopy resources({{file, packaged}});
    test::TempDir docs;
    AppRun run(docs.path(), kIpad, resources.path());
    run.e().advanceTo(2000);
    EXPECT_EQ(run.count("file write"), 3u);
    for (const char* f : app::kFirstRunFiles) {
      auto copied = decodeFile(fs::path(docs.path()) / f);
      ASSERT_TRUE(copied) << f;
      if (std::string(f) == file)
        EXPECT_EQ(*copied, eng::Json::array());
      else
        EXPECT_EQ(*copied, *decodeFile(fs::path(test::resourcesDir()) / f)) << f;
    }
    run.toMenu();
    EXPECT_EQ(run.current(), "menu");
  }
}

TEST(StartupBadInput, MissingPictureSoundOrSheetIsNamedAndTheMenuStillComes) {
  const char* cases[] = {
      "assets/background.jpg",       "sprites/mainloading.png",  "assets/splash_logo.png",  "assets/ormelologo.png",
      "sounds/sfx/splash.mp3",       "assets/menubg.jpg",        "sprites/menu_pemko.json", "sprites/menu_s_btn.png",
      "sounds/sfx/menu_nomalbg.mp3", "sounds/sfx/menuclick.mp3",
  };
  for (const char* missing : cases) {
    SCOPED_TRACE(missing);
    ResourcesCopy resources({{missing, std::nullopt}});
    test::TempDir docs;
    AppRun run(docs.path(), kIpad, resources.path());
    run.e().advanceTo(40000);
    bool named = false;
    for (const auto& l : run.e().trace().lines())
      named = named || (l.text.rfind("error ", 0) == 0 && l.text.find(missing) != std::string::npos);
    EXPECT_TRUE(named) << ::testing::PrintToString(test::traceOf(run.e(), "error"));
    EXPECT_EQ(run.current(), "menu");
    // A splash sound that cannot be played ends at once; otherwise the menu comes on time.
    EXPECT_EQ(run.timeOf("scene show menu"), std::string(missing) == "sounds/sfx/splash.mp3" ? 18000 : run.menuTime());
  }
}

// ---- the main menu ----------------------------------------------------------------------------

namespace {

enum class Home { none, click, atOnce, gate, afterCard, afterTitle };

struct ButtonRoad {
  const char* opens;
  Home home;  // how its scene leads back to the menu
};

}  // namespace

TEST(MainMenu, EachButtonDimsClicksOpensItsSceneOnceAndHomeRebuildsTheMenu) {
  const ButtonRoad roads[] = {
      {"select", Home::none},  // the character choice has no way back but through the story
      {"howOne", Home::afterTitle}, {"dodragIntro", Home::afterCard}, {"gameMenu", Home::atOnce}, {"passcode", Home::gate},
  };
  for (const ButtonRoad& road : roads) {
    SCOPED_TRACE(road.opens);
    test::TempDir docs;
    AppRun run(docs.path());
    eng::Engine& e = run.e();
    run.toMenu();
    const eng::Ms shown = run.menuTime();
    e.advanceTo(shown + kEntrance);

    const std::string menuClick = "sound play " + sfx("menuclick.mp3");
    const eng::Ms clickLen = run.length("menuclick.mp3");
    eng::Sprite tapped = run.button(road.opens);
    const eng::Ms tapAt = e.now();
    run.tap(apptest::centreOf(apptest::drawnOnScreen(tapped)));
    for (const std::string& b : kButtons) EXPECT_FLOAT_EQ(run.button(b).alpha(), b == road.opens ? 0.5f : 1.f) << b;
    EXPECT_EQ(run.timeOf(menuClick), tapAt);

    // While the click plays, neither the same button nor another does anything.
    e.advance(clickLen / 2);
    run.tap(restingCentre(tapped));
    for (const std::string& b : kButtons) run.tap(restingCentre(run.button(b)));
    EXPECT_EQ(run.count(menuClick), 1u);
    EXPECT_EQ(run.current(), "menu");
    EXPECT_EQ(run.timeOf("sound stop-all", shown + 1), -1);  // the music plays on

    e.advanceTo(tapAt + clickLen);
    EXPECT_EQ(run.timeOf("sound stop-all", tapAt), tapAt + clickLen);
    EXPECT_EQ(run.timeOf("scene hide menu"), tapAt + clickLen);
    EXPECT_EQ(run.timeOf("scene show " + std::string(road.opens)), tapAt + clickLen);
    EXPECT_EQ(run.count("scene show " + std::string(road.opens)), 1u);
    EXPECT_EQ(run.count("error"), 0u);

    eng::Ms homeAt = -1;
    const eng::Ms click = e.audio().length(sfx("click.mp3"));
    const std::string homeClick = "sound play " + sfx("click.mp3");
    switch (road.home) {
      case Home::none:
        continue;
      case Home::afterCard:
        // The card takes no taps and goes on by itself after 2000 ms.
        e.advance(500);
        e.tap(50, 50);
        EXPECT_EQ(run.count(homeClick), 0u);
        e.advanceTo(tapAt + clickLen + 2000);
        EXPECT_EQ(run.timeOf("scene show dodrag"), tapAt + clickLen + 2000);
        continue;  // the selection screen has no button: its road goes on in the Do tests
      case Home::afterTitle:
        // The first How lesson shows its home button when its title narration ends.
        e.advance(100);
        e.tap(50, 50);
        EXPECT_EQ(run.count(homeClick), 0u);
        e.advanceTo(tapAt + clickLen + e.audio().length(app::Data::selectSounds + "how_1_title.mp3"));
        [[fallthrough]];
      case Home::click:
        e.advance(100);
        homeAt = e.now();
        e.tap(50, 50);
        e.advance(click / 2);
        e.tap(50, 50);  // busyFlag: one click
        EXPECT_EQ(run.count(homeClick), 1u);
        homeAt += click;
        break;
      case Home::atOnce:
        e.advance(100);
        homeAt = e.now();
        e.tap(50, 50);
        EXPECT_EQ(run.count(homeClick), 0u);
        break;
      case Home::gate:
        // No busyFlag at the gate: a second tap starts a second click, and still one switch.
        e.advance(100);
        homeAt = e.now();
        e.tap(50, 50);
        e.advance(click / 2);
        e.tap(50, 50);
        EXPECT_EQ(run.count(homeClick), 2u);
        homeAt += click;
        break;
    }
    e.advanceTo(homeAt + 3 * click);
    EXPECT_EQ(run.timeOf("scene show menu", shown + 1), homeAt);
    EXPECT_EQ(run.count("scene show menu"), 2u);
    EXPECT_EQ(run.current(), "menu");
    // Built afresh: the music from its start, the entrance again, no button dimmed.
    EXPECT_EQ(run.timeOf("sound loop " + sfx("menu_nomalbg.mp3"), shown + 1), homeAt);
    for (const std::string& b : kButtons) EXPECT_FLOAT_EQ(run.button(b).alpha(), 1.f) << b;
    EXPECT_TRUE(run.button("gameMenu").drawnRect().width <= 3) << "the Games button drops in again";
    EXPECT_EQ(run.count("error"), 0u);
  }
}

TEST(MainMenu, BlankFramesTakeNoTapsButADrawnButtonActsDuringTheEntrance) {
  struct EarlyTap {
    const char* opens;
    eng::Ms at;  // ms after the menu shows
    bool acts;
  };
  const EarlyTap cases[] = {
      {"passcode", 30, false},      // blank until 69 ms
      {"howOne", 100, false},       // blank until 167 ms
      {"dodragIntro", 250, false},  // blank until 333 ms
      {"gameMenu", 600, false},     // blank until 667 ms
      {"select", 400, true},        // drawn from the start, nearly at rest
  };
  for (const EarlyTap& c : cases) {
    SCOPED_TRACE(c.opens);
    test::TempDir docs;
    AppRun run(docs.path());
    run.toMenu();
    const eng::Ms shown = run.menuTime();
    const std::string menuClick = "sound play " + sfx("menuclick.mp3");
    run.e().advanceTo(shown + c.at);
    eng::Sprite b = run.button(c.opens);
    const eng::Point where = restingCentre(b);
    run.tap(where);
    EXPECT_EQ(run.count(menuClick), c.acts ? 1u : 0u);
    EXPECT_FLOAT_EQ(b.alpha(), c.acts ? 0.5f : 1.f);
    if (c.acts) {
      run.e().advance(run.length("menuclick.mp3"));
      EXPECT_EQ(run.current(), c.opens);
      continue;
    }
    // The same place once the button has landed: it acts, so the early tap was on the right spot.
    run.e().advanceTo(shown + kEntrance);
    run.tap(where);
    EXPECT_EQ(run.count(menuClick), 1u);
    EXPECT_FLOAT_EQ(b.alpha(), 0.5f);
  }
}

TEST(MainMenu, MascotPictureAndBackgroundDoNothingAndTheOverlapStripOpensHow) {
  test::TempDir docs;
  AppRun run(docs.path());
  run.toMenu();
  run.e().advanceTo(run.menuTime() + kEntrance);
  const std::string menuClick = "sound play " + sfx("menuclick.mp3");

  run.tap(apptest::centreOf(apptest::drawnOnScreen(run.menuSprite(1))));  // mascot
  run.tap(apptest::centreOf(apptest::drawnOnScreen(run.menuSprite(2))));  // the "I am" picture
  run.tap({app::centerX, app::H - 20});                                   // background
  EXPECT_EQ(run.count(menuClick), 0u);

  // The What and How drawings overlap over canvas x 290 to 292; How lies above.
  eng::Sprite how = run.button("howOne");
  const eng::Point strip = how.localToContent({291, 450});
  ASSERT_TRUE(restingDrawing(run.button("select")).contains(strip));
  ASSERT_TRUE(restingDrawing(how).contains(strip));
  run.tap(strip);
  EXPECT_EQ(run.count(menuClick), 1u);
  EXPECT_FLOAT_EQ(how.alpha(), 0.5f);
  EXPECT_FLOAT_EQ(run.button("select").alpha(), 1.f);
  run.e().advance(run.length("menuclick.mp3"));
  EXPECT_EQ(run.current(), "howOne");
  EXPECT_EQ(run.count("scene show select"), 0u);
}

// ---- the same road on every device class ------------------------------------------------------

TEST(StartupDeviceClasses, ClassContentAreaSplashAndMenuLayoutFollowTheDevice) {
  using DC = app::DeviceClass;
  using eng::Fit;
  struct Case {
    Profile device;
    DC cls;
    float W, H;
    Fit fit;
    app::ScalePair menu, splash, logo;
    bool widerThanContent;  // letterbox margins left and right
  };
  const Case cases[] = {
      {{"iPad", 1536, 2048}, DC::ipad, 1023, 767, Fit::Letterbox, {1, 1}, {0.5f, 0.5f}, {0.3f, 0.3f}, false},
      {{"iPad", 2048, 2732}, DC::ipad, 1023, 767, Fit::Letterbox, {1, 1}, {0.5f, 0.5f}, {0.3f, 0.3f}, true},
      {{"iPhone", 640, 960},
       DC::iphoneOther,
       959,
       639,
       Fit::Letterbox,
       {0.85f, 0.85f},
       {0.5f, 0.5f},
       {0.3f, 0.3f},
       false},
      {{"iPhone", 640, 961},
       DC::iphoneTall,
       1135,
       639,
       Fit::Letterbox,
       {0.85f, 0.85f},
       {0.5f, 0.5f},
       {0.3f, 0.3f},
       false},
      {{"iPhone", 750, 1334},
       DC::iphoneTall,
       1135,
       639,
       Fit::Letterbox,
       {0.85f, 0.85f},
       {0.5f, 0.5f},
       {0.3f, 0.3f},
       true},
      {{"Nexus", 480, 800},
       DC::otherUpTo800,
       959,
       639,
       Fit::Stretch,
       {0.78f, 0.85f},
       {0.45f, 0.5f},
       {0.3f, 0.35f},
       false},
      {{"Nexus", 480, 801},
       DC::otherUpTo860,
       959,
       639,
       Fit::Stretch,
       {0.6f, 0.85f},
       {0.35f, 0.5f},
       {0.2f, 0.35f},
       false},
      {{"Nexus", 480, 860},
       DC::otherUpTo860,
       959,
       639,
       Fit::Stretch,
       {0.6f, 0.85f},
       {0.35f, 0.5f},
       {0.2f, 0.35f},
       false},
      {{"Nexus", 540, 861},
       DC::otherUpTo960,
       959,
       639,
       Fit::Stretch,
       {0.74f, 0.85f},
       {0.44f, 0.5f},
       {0.27f, 0.35f},
       false},
      {{"Nexus", 540, 960},
       DC::otherUpTo960,
       959,
       639,
       Fit::Stretch,
       {0.74f, 0.85f},
       {0.44f, 0.5f},
       {0.27f, 0.35f},
       false},
      {{"Nexus", 600, 961}, DC::otherOver960, 1023, 767, Fit::Stretch, {0.8f, 1}, {0.4f, 0.5f}, {0.25f, 0.35f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device.model) + " " + std::to_string(c.device.pixelW) + "x" +
                 std::to_string(c.device.pixelH));
    test::TempDir docs;
    AppRun run(docs.path(), c.device);
    eng::Engine& e = run.e();
    EXPECT_EQ(app::deviceClass(), c.cls);
    EXPECT_FLOAT_EQ(app::W, c.W);
    EXPECT_FLOAT_EQ(app::H, c.H);
    EXPECT_EQ(e.launch().fit, c.fit);
    EXPECT_FLOAT_EQ(app::centerX, c.W / 2);
    EXPECT_FLOAT_EQ(app::centerY, c.H / 2);
    EXPECT_FLOAT_EQ(app::BW, e.stage().BW);
    EXPECT_FLOAT_EQ(app::BH, e.stage().BH);
    if (c.fit == Fit::Stretch) {
      EXPECT_FLOAT_EQ(app::BW, app::W);
      EXPECT_FLOAT_EQ(app::BH, app::H);
    }
    EXPECT_EQ(app::BW > app::W + 0.01f, c.widerThanContent);
    const float left = app::centerX - app::BW / 2, top = app::centerY - app::BH / 2;

    // Loading screen: the background over the whole screen, margins too; the animation centred.
    e.advanceTo(1000);
    eng::Group loading = app::loadingGroup();
    ASSERT_EQ(loading.count(), 2);
    expectRect(loading.child(0).contentBounds(), left, top, app::BW, app::BH);
    expectScale(loading.child(1), app::byClass(app::sheetScalingTable()));
    EXPECT_FLOAT_EQ(loading.child(1).x(), app::centerX);
    EXPECT_FLOAT_EQ(loading.child(1).y(), app::centerY);
    EXPECT_TRUE(eng::Sprite(loading.child(1).shared()).playing());

    // Splash: white over the whole screen, the pictures 50 units apart about the centre line.
    e.advanceTo(17000);
    ASSERT_EQ(run.content("splash").count(), 3);
    expectRect(run.layer("splash", 0).contentBounds(), left, top, app::BW, app::BH);
    const eng::Node splash = run.layer("splash", 1), logo = run.layer("splash", 2);
    expectScale(splash, c.splash);
    expectScale(logo, c.logo);
    EXPECT_NEAR(splash.contentBounds().bottom(), app::centerY - 25, 0.01);
    EXPECT_NEAR(logo.contentBounds().top(), app::centerY + 25, 0.01);
    EXPECT_NEAR(apptest::centreOf(splash.contentBounds()).x, app::centerX, 0.01);
    EXPECT_NEAR(apptest::centreOf(logo.contentBounds()).x, app::centerX, 0.01);

    // Menu: the background over the whole screen, the seven canvases on top of each other.
    run.toMenu();
    ASSERT_EQ(run.content("menu").count(), 8);
    expectRect(run.layer("menu", 0).contentBounds(), left, top, app::BW, app::BH);
    for (int i = 1; i < 8; ++i) {
      SCOPED_TRACE(i);
      expectScale(run.layer("menu", i), c.menu);
      EXPECT_FLOAT_EQ(run.layer("menu", i).x(), app::centerX);
      EXPECT_FLOAT_EQ(run.layer("menu", i).y(), app::centerY);
    }
    e.advance(kEntrance);
    run.tap(restingCentre(run.button("howOne")));
    e.advance(run.length("menuclick.mp3"));
    EXPECT_EQ(run.current(), "howOne");
    EXPECT_EQ(e.trace().errors(), 0);
  }
}

// ---- the program itself, tapped at random -----------------------------------------------------

namespace {

// Runs the program with the monkey for three minutes of virtual time on one device: it must end
// with exit code 0 (a crash or a sanitizer report would not) and leave no error in its trace.
void monkeyRun(const std::string& device, int seed) {
  test::TempDir docs;
  const std::string trace = docs.path() + "/trace.txt";
  const std::string cmd = std::string(PB_PROGRAM) + " --headless --monkey 180 --seed " + std::to_string(seed) + " " +
                          device + " --resources " + test::resourcesDir() + " --documents " + docs.path() +
                          "/documents --trace " + trace + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  std::array<char, 4096> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  const int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  std::ifstream in(trace);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    const auto space = line.find(' ');
    EXPECT_NE(line.compare(space + 1, 6, "error "), 0) << line;
  }
  EXPECT_GT(lines, 10) << "the run left a trace";
}

}  // namespace

TEST(StartupMonkey, ThreeMinutesOnATablet) { monkeyRun("--model iPad --screen 768x1024", 7); }
TEST(StartupMonkey, ThreeMinutesOnAnOtherOver960Phone) { monkeyRun("--model Nexus --screen 800x1280", 8); }
