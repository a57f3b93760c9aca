// The scene rules, on small test scenes in virtual time.
#include <gtest/gtest.h>

#include "app/buttons.h"
#include "app_harness.h"

using apptest::centreOf;
using apptest::drawnOnScreen;
using apptest::Probe;

namespace {

const eng::Point kHome{50, 50};

}  // namespace

class AppSceneRules : public apptest::SceneWorld {};

// A page with a home button, a next arrow and, at 500 ms, its deciding event, which starts a
// 1000 ms advance. Whichever leaving action comes first acts; every later one does nothing.
TEST_F(AppSceneRules, FirstLeavingActionWins) {
  eng::Sprite next;
  addProbe("page", [&](Probe& p) {
    app::homeButton(p, p.contentGroup);
    next = app::nextButton(p.contentGroup);
    next.onTap(app::leavingTap(p, "other"));
    p.startTimer(500, [pp = &p] { pp->advanceStep(1000, "other"); });
  });
  struct Tap {
    eng::Ms at;
    bool home;  // else the next arrow
  };
  struct Case {
    const char* what;
    std::vector<Tap> taps;
    const char* target;
    eng::Ms switchAt;  // < 0: the first tap's time plus the click
    std::size_t clicks;
  };
  const Case cases[] = {
      {"no tap: the advance", {}, "other", 1500, 0},
      {"home before the deciding event", {{200, true}}, "menu", -1, 1},
      {"home while the click of an earlier home plays", {{100, true}, {150, true}}, "menu", -1, 1},
      {"deciding event during the home click", {{400, true}}, "menu", -1, 1},
      {"home after the advance started", {{700, true}}, "other", 1500, 0},
      {"next, then home during its click", {{100, false}, {150, true}}, "other", -1, 1},
  };
  for (const Case& c : cases) {
    e.trace().clear();
    const eng::Ms start = e.now();
    go("page");
    for (const Tap& t : c.taps) {
      e.advanceTo(start + t.at);
      tapAt(t.home ? kHome : centreOf(drawnOnScreen(next)));
    }
    e.advance(5000);
    const eng::Ms expected = c.switchAt >= 0 ? start + c.switchAt : start + c.taps[0].at + clickLength();
    EXPECT_EQ(current(), c.target) << c.what;
    EXPECT_EQ(count("scene show menu") + count("scene show other"), 1u) << c.what;
    EXPECT_EQ(firstTime(std::string("scene show ") + c.target), expected) << c.what;
    EXPECT_EQ(count("sound play sounds/sfx/click.mp3"), c.clicks) << c.what;
    EXPECT_FALSE(e.scenes().loaded(app::sceneId("page"))) << c.what;
  }
}

// The page's narration is stopped by the cleanUp of a leaving tap: its completion never runs, so
// nothing it would start happens on a page that has left.
TEST_F(AppSceneRules, NarrationStoppedByCleanUpNeverCompletes) {
  const std::string narration = app::data.sfxSounds + "splash.mp3";
  const eng::Ms length = e.audio().length(narration);
  ASSERT_GT(length, clickLength() + 100);
  struct Case {
    const char* what;
    bool leave;
    std::vector<bool> completions;
  };
  for (const Case& c : {Case{"stays", false, {true}}, Case{"leaves during the narration", true, {}}}) {
    std::vector<bool> completions;
    int laterSteps = 0;
    addProbe("page", [&](Probe& p) {
      app::homeButton(p, p.contentGroup);
      p.playSound(narration, false, [&, pp = &p](bool completed) {
        completions.push_back(completed);
        pp->startTimer(10, [&] { ++laterSteps; });
      });
    });
    const eng::Ms start = e.now();
    go("page");
    if (c.leave) {
      e.advance(100);
      tapAt(kHome);
    }
    e.advanceTo(start + length + 1000);
    EXPECT_EQ(completions, c.completions) << c.what;
    EXPECT_EQ(laterSteps, int(c.completions.size())) << c.what;
    EXPECT_EQ(current(), c.leave ? "menu" : "page") << c.what;
    go("other");
    e.advance(1000);
  }
}

// A card takes no taps; its timer and its narration each run once and it switches exactly once,
// also when its narration cannot be played.
TEST_F(AppSceneRules, IntroCardSwitchesExactlyOnce) {
  const std::string narration = app::data.sfxSounds + "splash.mp3";
  struct Case {
    const char* what;
    eng::Ms delay;
    std::string narration;
    eng::Ms switchAfter;
  };
  const Case cases[] = {
      {"with narration", 1000, narration, 1000 + e.audio().length(narration)},
      {"without narration", 2000, "", 2000},
      {"narration that cannot play", 1500, app::data.selectSounds + "no_such_narration.mp3", 1500},
  };
  int titles = 0;
  for (const Case& c : cases) {
    app::addScene(e.scenes(), "card", [&] {
      return std::make_unique<app::IntroCard>(app::IntroCardSpec{
          c.delay, c.narration, "other", [&](eng::Group content) {
            ++titles;
            eng::Picture t = app::loadRetinaGraphicPng(app::data.assets + "how_5_grahic.png");
            app::scalingObject(t);
            t.setPosition(app::centerX, app::centerY);
            content.insert(t);
          }});
    });
    e.trace().clear();
    const eng::Ms start = e.now();
    go("card");
    for (eng::Ms t = 100; t < 8000; t += 700) {
      e.advanceTo(start + t);
      e.tap(app::centerX, app::centerY);
    }
    e.advance(30000);
    EXPECT_EQ(count("scene show other"), 1u) << c.what;
    EXPECT_EQ(firstTime("scene show other"), start + c.switchAfter) << c.what;
    EXPECT_EQ(count("sound play " + narration), c.narration == narration ? 1u : 0u) << c.what;
    EXPECT_FALSE(e.scenes().loaded(app::sceneId("card"))) << c.what;
  }
  EXPECT_EQ(titles, 3);
}

// cleanUp stops the sound, cancels the lists, removes the extras and the content; run again it only
// stops all sound again. Afterwards nothing of the screen acts and nothing new starts.
TEST_F(AppSceneRules, CleanUpTwiceIsHarmless) {
  Probe* page = nullptr;
  eng::Group extra;
  eng::Box box;
  int fired = 0, ended = 0, done = 0;
  addProbe("page", [&](Probe& p) {
    page = &p;
    box = e.display().rect(p.contentGroup, 100, 100);
    extra = p.extraGroup();
    p.startTimer(1000, [&] { ++fired; });
    eng::TweenTo to;
    to.x = 500;
    p.startTransition(box, to, 2000, 0, [&] { ++done; });
    eng::Sprite s = app::sharedSprite(p.contentGroup, "menu_animSheetiam");
    s.onEnded([&] { ++ended; });
    s.play();
    p.playSound(app::data.sfxSounds + "splash.mp3", false, [&](bool) { ++fired; });
    p.startTimer(100, [&, pp = &p] {
      const std::size_t stops = count("sound stop-all");
      pp->cleanUp();
      pp->cleanUp();
      EXPECT_EQ(count("sound stop-all"), stops + 2);
      EXPECT_TRUE(pp->inert());
      EXPECT_FALSE(pp->startTimer(10, [&] { ++fired; }));
      EXPECT_TRUE(pp->timerList.empty());
      EXPECT_TRUE(pp->transitionList.empty());
    });
  });
  go("page");
  e.advance(5000);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(box.alive());
  EXPECT_FALSE(extra.alive());
  EXPECT_FALSE(page->contentGroup.alive());
  EXPECT_EQ(current(), "page");  // cleanUp itself does not leave
  // The release on hide runs it once more.
  go("other");
  e.advance(10);
  EXPECT_EQ(current(), "other");
  EXPECT_FALSE(e.scenes().loaded(app::sceneId("page")));
}

// A scene clears its screen in the middle of a visit and goes on: the old screen's timer, sound
// completion and taps are dropped; the new screen's run, and the scene leaves from it as usual.
TEST_F(AppSceneRules, MidVisitScreenClearDropsTheOldScreen) {
  std::vector<std::string> events;
  eng::Box oldButton;
  addProbe("page", [&](Probe& p) {
    oldButton = e.display().rect(p.contentGroup, 200, 200);
    oldButton.setPosition(app::centerX, app::centerY);
    oldButton.onTap([&](eng::Node, const eng::TapEvent&) {
      events.push_back("old tap");
      return true;
    });
    p.startTimer(2000, [&] { events.push_back("old timer"); });
    p.playSound(app::data.sfxSounds + "splash.mp3", false, [&](bool) { events.push_back("old sound"); });
    p.startTimer(1000, [&, pp = &p] {
      pp->clearScreen();
      eng::Group next = pp->extraGroup();
      app::homeButton(*pp, next);
      pp->startTimer(500, [&] { events.push_back("new timer"); });
      pp->playSound(app::data.sfxSounds + "menuclick.mp3", false, [&](bool) { events.push_back("new sound"); });
    });
  });
  go("page");
  e.advance(1200);
  e.tap(app::centerX, app::centerY);  // the old button went with the old screen
  e.advance(3000);
  EXPECT_EQ(events, (std::vector<std::string>{"new sound", "new timer"}));
  EXPECT_FALSE(oldButton.alive());
  EXPECT_EQ(current(), "page");
  EXPECT_EQ(builds["page"], 1);
  tapAt(kHome);
  e.advance(1000);
  EXPECT_EQ(current(), "menu");
  EXPECT_EQ(count("scene show menu"), 1u);
}

// Entering again after leaving builds the scene afresh: busyFlag clear, lists empty, buttons working.
TEST_F(AppSceneRules, EveryVisitStartsAfresh) {
  std::vector<bool> busyAtBuild;
  addProbe("page", [&](Probe& p) {
    busyAtBuild.push_back(p.busyFlag);
    EXPECT_TRUE(p.timerList.empty());
    EXPECT_TRUE(p.idleFlag);
    app::homeButton(p, p.contentGroup);
  });
  for (int visit = 0; visit < 2; ++visit) {
    go("page");
    tapAt(kHome);
    e.advance(1000);
    EXPECT_EQ(current(), "menu");
  }
  EXPECT_EQ(builds["page"], 2);
  EXPECT_EQ(busyAtBuild, (std::vector<bool>{false, false}));
  EXPECT_EQ(count("scene show menu"), 2u);
}

// The music that the incoming scene starts at its build plays on while the outgoing one releases.
TEST_F(AppSceneRules, IncomingMusicSurvivesTheOutgoingRelease) {
  eng::PlayHandle music;
  addProbe("home", [&](Probe& p) { music = p.playSound(app::data.sfxSounds + "menu_nomalbg.mp3", true); });
  addProbe("page", [&](Probe& p) { app::homeButton(p, p.contentGroup).onTap(app::leavingTap(p, "home")); });
  go("page");
  tapAt(kHome);
  e.advance(clickLength() + 500);
  EXPECT_EQ(current(), "home");
  EXPECT_TRUE(e.audio().playing(music));
}

// An overlay leaves by its corner back button; the scene beneath stays as it was and works.
TEST_F(AppSceneRules, OverlayHidesItselfAndLeavesTheSceneBeneath) {
  eng::Picture pageHome;
  addProbe("page", [&](Probe& p) { pageHome = app::homeButton(p, p.contentGroup); });
  addProbe(
      "sheet",
      [&](Probe& p) {
        eng::Box blocker = e.display().rect(p.contentGroup, app::BW, app::BH);
        blocker.setPosition(app::centerX, app::centerY);
        app::inputBlocker(blocker);
        app::cornerBackButton(p.contentGroup).onTap([pp = &p](eng::Node n, const eng::TapEvent&) {
          pp->clickThenHideOverlay(n, "click.mp3");
          return true;
        });
      },
      app::SceneRelease::overlayRelease);
  go("page");
  e.start([&] { e.scenes().showOverlay(app::sceneId("sheet")); });
  tapAt(kHome);                      // the overlay's corner back, above the page's home
  e.tap(app::centerX, app::centerY);  // swallowed by the overlay's background
  e.advance(1000);
  EXPECT_FALSE(e.scenes().loaded(app::sceneId("sheet")));
  EXPECT_EQ(current(), "page");
  EXPECT_TRUE(pageHome.alive());
  EXPECT_EQ(count("scene show menu"), 0u);
  tapAt(kHome);
  e.advance(1000);
  EXPECT_EQ(current(), "menu");
  EXPECT_EQ(count("sound play sounds/sfx/click.mp3"), 2u);
}

// A game releases itself in two phases: from its hide "will" nothing of it acts; on "did" it goes.
TEST_F(AppSceneRules, PhaseSplitReleaseMakesTheGameInertThenRemovesIt) {
  std::vector<std::string> events;
  Probe* game = nullptr;
  addProbe(
      "game",
      [&](Probe& p) {
        game = &p;
        EXPECT_FALSE(p.contentGroup.alive());  // games build straight into the view
        e.display().rect(p.view(), 50, 50);
        p.startTimer(1500, [&] { events.push_back("clock"); });
        p.playSound(app::data.sfxSounds + "menu_nomalbg.mp3", true, [&](bool) { events.push_back("music"); });
        p.startTimer(1000, [pp = &p] {  // the game's back arrow: test and set, switch at once
          if (pp->busyFlag) return;
          pp->busyFlag = true;
          app::switchToScene("other");
        });
      },
      app::SceneRelease::phaseSplitRelease);
  go("game");
  e.advance(3000);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(current(), "other");
  EXPECT_FALSE(e.scenes().loaded(app::sceneId("game")));
  EXPECT_EQ(count("sound stop-all"), 1u);
}

// A blocker swallows taps (and touches unless it lets them pass) so nothing beneath reacts.
TEST_F(AppSceneRules, InputBlockerSwallowsWhatLiesBeneath) {
  for (app::Swallow swallow : {app::Swallow::tapsAndTouches, app::Swallow::tapsOnly}) {
    int touches = 0;
    addProbe("page", [&](Probe& p) {
      eng::Picture home = app::homeButton(p, p.contentGroup);
      home.onTouch([&](eng::Node, const eng::TouchEvent&) {
        ++touches;
        return true;
      });
      app::inputBlocker(app::centredPicture(p.contentGroup, app::data.assets + "background.jpg", app::BW, app::BH),
                        swallow);
    });
    e.trace().clear();
    go("page");
    tapAt(kHome);
    touches = 0;
    e.input().touch(eng::TouchPhase::Began, kHome.x, kHome.y);
    e.input().touch(eng::TouchPhase::Ended, kHome.x, kHome.y);
    e.advance(1000);
    EXPECT_EQ(current(), "page");
    EXPECT_EQ(count("sound play"), 0u);
    EXPECT_EQ(touches, swallow == app::Swallow::tapsOnly ? 2 : 0);
    go("other");
  }
}

TEST_F(AppSceneRules, RegistryInstallsScenesUnderThePrefix) {
  app::registerScene("registeredProbe", [] { return std::make_unique<Probe>(nullptr); }, app::ScenePictures{});
  const auto names = app::registeredScenes();
  EXPECT_NE(std::find(names.begin(), names.end(), "registeredProbe"), names.end());
  app::installScenes();
  EXPECT_TRUE(e.scenes().known(app::data.scenePrefix + "registeredProbe"));
  go("registeredProbe");
  EXPECT_EQ(current(), "registeredProbe");
  EXPECT_EQ(count("scene show registeredProbe"), 1u);  // trace names leave the prefix out
}

// On the menus a leaving tap dims its button; only the first tapped button is dimmed.
TEST_F(AppSceneRules, OnlyTheFirstTappedButtonIsDimmed) {
  eng::Box first, second;
  addProbe("page", [&](Probe& p) {
    first = e.display().rect(p.contentGroup, 100, 100);
    first.setPosition(200, 200);
    second = e.display().rect(p.contentGroup, 100, 100);
    second.setPosition(400, 200);
    for (eng::Box b : {first, second})
      b.onTap([pp = &p](eng::Node n, const eng::TapEvent&) {
        pp->clickThenGo(n, "menuclick.mp3", "other", app::SceneBase::Dim::yes);
        return true;
      });
  });
  go("page");
  e.tap(200, 200);
  e.tap(400, 200);
  EXPECT_FLOAT_EQ(first.alpha(), 0.5f);
  EXPECT_FLOAT_EQ(second.alpha(), 1.0f);
  e.advance(e.audio().length(app::data.sfxSounds + "menuclick.mp3"));
  EXPECT_EQ(current(), "other");
  EXPECT_EQ(count("sound play sounds/sfx/menuclick.mp3"), 1u);
}

// cleanUp stops the physics world the screen started, and only that one.
TEST_F(AppSceneRules, CleanUpStopsTheWorldItsScreenStarted) {
  struct Case {
    const char* what;
    bool startsWorld;   // the page starts the world (else it runs from before the page)
    bool runningAfter;  // after the page has left
  };
  for (const Case& c : {Case{"the page's world", true, false}, Case{"a world of no screen", false, true}}) {
    e.trace().clear();
    if (!c.startsWorld) e.physics().start();
    addProbe("page", [&](Probe& p) {
      if (c.startsWorld) e.physics().start();
      eng::Box ball = e.display().rect(p.contentGroup, 100, 100);
      ball.setPosition(300, 300);
      e.physics().addCircle(ball, 50);
      p.startTimer(500, [pp = &p] { pp->leave("other"); });
    });
    go("page");
    e.advance(1000);
    EXPECT_EQ(current(), "other") << c.what;
    EXPECT_EQ(e.physics().running(), c.runningAfter) << c.what;
    if (c.startsWorld) {
      EXPECT_EQ(firstTime("physics stop"), firstTime("scene hide page")) << c.what;
    }
    e.physics().stop();
  }
}
