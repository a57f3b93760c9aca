// The What story from page three to its last page: the self-running pages three to six, the punch
// game's title card and the game, and the last page, driven headless in virtual time. Times are
// measured from the trace and computed from the sounds' decoded lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"
#include "app_harness.h"
#include "engine/runner.h"

namespace {

using apptest::Device;
using apptest::devices;

const std::string kClick = "sounds/sfx/click.mp3";

// An app world launched as start-up launches it: settings record, content area, shared sheets,
// every registered scene. Scenes of other sections that are not written yet are stood in for by
// empty scenes, so that every road here has somewhere to go.
class Story {
 public:
  explicit Story(const Device& d = devices()[0]) : world_(d) {
    app::buildSharedSheets();
    app::installScenes();
    for (const char* name : {"menu"})
      if (!e().scenes().known(app::sceneId(name))) app::addScene(e().scenes(), name, [] {
          return std::make_unique<apptest::Probe>(apptest::Probe::Build{});
        });
  }
  eng::Engine& e() { return world_.engine(); }

  void go(const std::string& scene, const std::string& child = "girl") {
    app::data.charName = child;
    e().start([&] { app::switchToScene(scene); });
  }
  std::string current() { return e().scenes().displayName(e().scenes().current()); }
  eng::Ms length(const std::string& path) { return e().audio().length(path); }
  eng::Ms clickLength() { return length(kClick); }
  // Time of the first trace line equal to `text` at or after `from`, or -1.
  eng::Ms when(const std::string& text, eng::Ms from = 0) { return test::timeOf(e(), text, from); }
  // Trace lines equal to `text`.
  std::size_t count(const std::string& text) { return test::countOf(e(), text); }
  // The current scene's object of that name.
  eng::Node find(const std::string& name) {
    return apptest::findNamed(e().scenes().viewOf(e().scenes().current()), name);
  }
  // The scene and sound trace lines from the first show of `scene` on, with times relative to it.
  std::vector<std::string> road(const std::string& scene) {
    std::vector<std::string> out;
    eng::Ms from = -1;
    for (const auto& l : e().trace().lines()) {
      if (from < 0 && l.text == "scene show " + scene) from = l.time;
      if (from >= 0 && (l.text.rfind("scene ", 0) == 0 || l.text.rfind("sound ", 0) == 0))
        out.push_back(std::to_string(l.time - from) + " " + l.text);
    }
    return out;
  }

 private:
  apptest::World world_;
};

class WhatSecond : public ::testing::Test {
 protected:
  Story story;
  eng::Engine& e = story.e();
};

// ---- the punch game's title card -----------------------------------------------------------------

// The card takes no taps; it plays its narration 1000 ms after show and switches to the game when it
// ends, exactly once.
TEST_F(WhatSecond, TitleCardSpeaksThenSwitchesByItself) {
  const std::string narration = "sounds/english/dhisum_dhisum.mp3";
  story.go("dhisumdhisumintro");
  const eng::Ms shown = story.when("scene show dhisumdhisumintro");
  for (eng::Ms t = 0; t < 1000 + story.length(narration); t += 150) {
    e.advanceTo(shown + t);
    e.tap(app::centerX, app::centerY);
    e.tap(50, 50);
  }
  e.advance(5000);
  EXPECT_EQ(story.when("sound play " + narration), shown + 1000);
  EXPECT_EQ(story.when("scene show dhisumdhisum"), shown + 1000 + story.length(narration));
  EXPECT_EQ(story.count("scene show dhisumdhisum"), 1u);
  EXPECT_EQ(story.count("sound play " + kClick), 0u);
  EXPECT_EQ(story.current(), "dhisumdhisum");
  EXPECT_EQ(e.trace().errors(), 0);
}

// ---- the punch game ------------------------------------------------------------------------------

class PunchGame : public WhatSecond {
 protected:
  void SetUp() override {
    story.go("dhisumdhisum");
    shown = story.when("scene show dhisumdhisum");
    ASSERT_GE(shown, 0);
  }
  eng::Ms shown = 0;
};

// A tap on each box plays its fight sound at once and its mascot sound 200 ms later; points inside a
// box's bounding box but outside the turned box, and the background, do nothing.
TEST_F(PunchGame, EachBoxAnswersWithItsSounds) {
  struct Case {
    const char* what;
    eng::Point at;
    std::vector<std::string> fights;   // at the tap, in this order
    std::vector<std::string> mascots;  // 200 ms later, in this order
    const char* topPicture;            // the hit picture on top after the tap
  };
  const std::string legs = "assets/dhisum_w6_m0004.png", chest = "assets/dhisum_w6_m0002.png";
  const std::string rarm = "assets/dhisum_fighta.png", larm = "assets/dhisum_fightb.png";
  const Case cases[] = {
      {"legs", {500, 600}, {"dhisum_fight1.mp3"}, {"dhisum_pemkho1.mp3"}, legs.c_str()},
      {"legs, top-left corner", {376, 431}, {"dhisum_fight1.mp3"}, {"dhisum_pemkho1.mp3"}, legs.c_str()},
      {"chest", {475, 325}, {"dhisum_fight2.mp3"}, {"dhisum_pemkho2.mp3"}, chest.c_str()},
      {"right arm", {683, 255}, {"dhisum_fight3.mp3"}, {"dhisum_pemkho3.mp3"}, rarm.c_str()},
      {"right arm, near its top corner", {760, 156}, {"dhisum_fight3.mp3"}, {"dhisum_pemkho3.mp3"}, rarm.c_str()},
      {"left arm", {265, 250}, {"dhisum_fight2.mp3"}, {"dhisum_pemkho2.mp3"}, larm.c_str()},
      {"left arm, near its lower-left corner", {137, 274}, {"dhisum_fight2.mp3"}, {"dhisum_pemkho2.mp3"},
       larm.c_str()},
      // Both boxes answer, the upper one (the right arm) first, so the chest's picture ends on top.
      {"sliver of the right arm inside the chest", {549.95f, 274.3f}, {"dhisum_fight3.mp3", "dhisum_fight2.mp3"},
       {"dhisum_pemkho3.mp3", "dhisum_pemkho2.mp3"}, chest.c_str()},
      {"right arm's bounding box, outside the turned box", {560, 160}, {}, {}, nullptr},
      {"left arm's bounding box, outside the turned box", {140, 185}, {}, {}, nullptr},
      {"background below the legs", {500, 700}, {}, {}, nullptr},
      {"background at the side", {900, 600}, {}, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e.advance(3000);  // every earlier reaction has settled
    e.trace().clear();
    const eng::Ms t = e.now();
    e.tap(c.at.x, c.at.y);
    EXPECT_EQ(test::traceOf(e, "sound play ").size(), c.fights.size());
    // The topmost visible picture below the home button: the hit picture while the reaction waits.
    eng::Group content = story.find("home").parent();
    eng::Node top;
    for (int i = content.count() - 1; i >= 0 && !top; --i) {
      eng::Node n = content.child(i);
      if (n.kind() == eng::NodeKind::Picture && n.visible() && n != story.find("home")) top = n;
    }
    ASSERT_TRUE(top);
    if (c.topPicture) {
      EXPECT_EQ(eng::Picture(top.shared()).path(), c.topPicture);
      EXPECT_FALSE(story.find("staticImage").visible());
      EXPECT_FALSE(story.find("man").visible());
    } else {
      EXPECT_EQ(top, story.find("staticImage"));
    }
    e.advance(200);
    EXPECT_TRUE(story.find("staticImage").visible());
    EXPECT_TRUE(story.find("man").visible());
    if (c.topPicture) {
      EXPECT_FALSE(top.visible());
    }
    e.advance(800);
    std::vector<std::string> expected;
    for (const auto& f : c.fights) expected.push_back(std::to_string(t) + " sound play sounds/sfx/" + f);
    for (const auto& m : c.mascots) expected.push_back(std::to_string(t + 200) + " sound play sounds/sfx/" + m);
    EXPECT_EQ(test::traceOf(e, "sound play "), expected);
    EXPECT_EQ(story.current(), "dhisumdhisum");
  }
  EXPECT_EQ(e.trace().errors(), 0);
}

// What shows before and after a hit: the hand hint until the first hit and never again, the man on
// frame 1 until the first reaction, then the man's and the mascot's passes and the star at the point;
// the two leaving buttons on top after every hit.
TEST_F(PunchGame, AHitShowsItsPictureThenTheReaction) {
  eng::Sprite man(story.find("man").shared()), mascot(story.find("mascot").shared());
  eng::Sprite star(story.find("star").shared()), hand(story.find("hand").shared());
  eng::Node next = story.find("next"), home = story.find("home");
  e.advance(2500);
  EXPECT_TRUE(hand.visible());
  EXPECT_TRUE(hand.playing());
  EXPECT_EQ(man.frame(), 1);
  EXPECT_FALSE(man.playing());
  EXPECT_FALSE(mascot.visible());
  EXPECT_FALSE(star.visible());

  e.tap(683, 255);  // right arm
  EXPECT_FALSE(hand.visible());
  e.advance(200);
  EXPECT_TRUE(man.visible());
  EXPECT_TRUE(man.playing());
  EXPECT_TRUE(mascot.visible());
  EXPECT_TRUE(mascot.playing());
  EXPECT_TRUE(star.visible());
  EXPECT_FLOAT_EQ(star.x(), 683);
  EXPECT_FLOAT_EQ(star.y(), 255);
  EXPECT_EQ(star.sequence().count, 4);
  EXPECT_EQ(star.sequence().time, 300);
  EXPECT_EQ(man.sequence().count, 40);
  EXPECT_EQ(man.sequence().time, 1666);
  EXPECT_EQ(mascot.sequence().count, 35);
  EXPECT_EQ(mascot.sequence().time, 1000);
  e.advance(300);
  EXPECT_FALSE(star.visible());  // the star hides at its end
  e.advance(700);
  EXPECT_TRUE(mascot.visible());  // the mascot stays on its last frame
  EXPECT_TRUE(mascot.ended());
  EXPECT_EQ(mascot.frame(), 35);
  e.advance(1000);
  EXPECT_TRUE(man.ended());
  EXPECT_EQ(man.frame(), 40);

  // A later hit on another box starts the man again from frame 1; the hand stays hidden.
  e.tap(265, 250);
  e.advance(200);
  EXPECT_TRUE(man.playing());
  EXPECT_EQ(man.frame(), 1);
  EXPECT_FLOAT_EQ(star.x(), 265);
  EXPECT_FALSE(hand.visible());

  eng::Group content = home.parent();
  EXPECT_EQ(content.child(content.count() - 1), home);
  EXPECT_EQ(content.child(content.count() - 2), next);
}

// Two taps on different boxes less than 200 ms apart: the second hit picture lies above the first;
// the first reaction runs beneath it, the second hides it and moves the star to its point.
TEST_F(PunchGame, OverlappingHitsOnDifferentBoxes) {
  e.tap(475, 325);  // chest
  e.advance(100);
  e.tap(500, 600);  // legs
  eng::Group content = story.find("home").parent();
  auto visiblePicture = [&](const std::string& path) {
    for (int i = 0; i < content.count(); ++i) {
      eng::Node n = content.child(i);
      if (n.kind() == eng::NodeKind::Picture && eng::Picture(n.shared()).path() == path) return n.visible();
    }
    return false;
  };
  EXPECT_TRUE(visiblePicture("assets/dhisum_w6_m0002.png"));
  EXPECT_TRUE(visiblePicture("assets/dhisum_w6_m0004.png"));
  e.advance(100);  // the first reaction
  EXPECT_FALSE(visiblePicture("assets/dhisum_w6_m0002.png"));
  EXPECT_TRUE(visiblePicture("assets/dhisum_w6_m0004.png"));
  EXPECT_FLOAT_EQ(story.find("star").x(), 475);
  e.advance(100);  // the second
  EXPECT_FALSE(visiblePicture("assets/dhisum_w6_m0004.png"));
  EXPECT_FLOAT_EQ(story.find("star").x(), 500);
  EXPECT_FLOAT_EQ(story.find("star").y(), 600);
}

// Fast taps on one box overlap without error: each fight sound at its tap, each mascot sound 200 ms
// after its own tap.
TEST_F(PunchGame, FastTapsOnOneBoxEachReact) {
  e.trace().clear();
  std::vector<std::string> expected;
  const eng::Ms start = e.now();
  for (int i = 0; i < 6; ++i) {
    e.advanceTo(start + 40 * i);
    e.tap(475, 325);
  }
  e.advance(2000);
  std::vector<std::string> fights = test::traceOf(e, "sound play sounds/sfx/dhisum_fight2.mp3");
  std::vector<std::string> mascots = test::traceOf(e, "sound play sounds/sfx/dhisum_pemkho2.mp3");
  ASSERT_EQ(fights.size(), 6u);
  ASSERT_EQ(mascots.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(fights[i], std::to_string(start + 40 * i) + " sound play sounds/sfx/dhisum_fight2.mp3");
    EXPECT_EQ(mascots[i], std::to_string(start + 40 * i + 200) + " sound play sounds/sfx/dhisum_pemkho2.mp3");
  }
  EXPECT_EQ(e.trace().errors(), 0);
}

// The next arrow and the home button share busyFlag: the first tap wins, one click plays, one switch
// follows when it ends; hits still act meanwhile, and reactions still waiting are dropped at the
// switch, so no mascot sound reaches the next scene.
TEST_F(PunchGame, NextAndHomeShareTheFirstWinsRule) {
  struct Case {
    const char* what;
    std::vector<const char*> taps;  // "next", "home", "box", one every 50 ms
    const char* target;
  };
  const Case cases[] = {
      {"next at once", {"next"}, "whatSeven"},
      {"home at once", {"home"}, "menu"},
      {"next, then home during the click", {"next", "home"}, "whatSeven"},
      {"home, then next during the click", {"home", "next"}, "menu"},
      {"next twice", {"next", "next"}, "whatSeven"},
      {"next, then a hit during the click", {"next", "box"}, "whatSeven"},
  };
  for (const Case& c : cases) {
    Story s;
    s.go("dhisumdhisum");
    eng::Engine& en = s.e();
    en.advance(1500);
    const eng::Point nextAt = apptest::centreOf(apptest::drawnOnScreen(eng::Sprite(s.find("next").shared())));
    const eng::Ms t0 = en.now();
    for (std::size_t i = 0; i < c.taps.size(); ++i) {
      en.advanceTo(t0 + eng::Ms(50 * i));
      const std::string tap = c.taps[i];
      if (tap == "next") en.tap(nextAt.x, nextAt.y);
      if (tap == "home") en.tap(50, 50);
      if (tap == "box") en.tap(475, 325);
    }
    en.advance(5000);
    EXPECT_EQ(s.count("sound play " + kClick), 1u) << c.what;
    EXPECT_EQ(s.when("scene show " + std::string(c.target)), t0 + s.clickLength()) << c.what;
    EXPECT_EQ(s.count("scene show whatSeven") + s.count("scene show menu"), 1u) << c.what;
    // A hit 50 ms after the click started: its fight sound plays, its mascot sound, due after the
    // switch when the click is shorter than 250 ms, never does.
    const bool hit = c.taps.back() == std::string("box");
    EXPECT_EQ(s.count("sound play sounds/sfx/dhisum_fight2.mp3"), hit ? 1u : 0u) << c.what;
    if (hit && s.clickLength() < 250) {
      EXPECT_EQ(s.count("sound play sounds/sfx/dhisum_pemkho2.mp3"), 0u) << c.what;
    }
    EXPECT_EQ(s.current(), c.target) << c.what;
    EXPECT_EQ(en.trace().errors(), 0) << c.what;
  }
}

// The music plays once, not looped; after it ends only the hit sounds are heard.
TEST_F(PunchGame, MusicPlaysOnce) {
  const std::string music = "sounds/sfx/what_p2_bgh.mp3";
  EXPECT_EQ(story.when("sound play " + music), shown);
  EXPECT_EQ(story.count("sound loop " + music), 0u);
  e.advance(story.length(music) + 1000);
  EXPECT_EQ(story.when("sound end " + music), shown + story.length(music));
  EXPECT_EQ(story.current(), "dhisumdhisum");
}

}  // namespace

namespace {

// ---- helpers for the pages -----------------------------------------------------------------------

// The sprites of the current scene that play the sheet of that name, bottom first.
std::vector<eng::Sprite> spritesOf(Story& s, const std::string& sheet) {
  std::vector<eng::Sprite> out;
  std::function<void(eng::Group)> walk = [&](eng::Group g) {
    for (int i = 0; i < g.count(); ++i) {
      eng::Node n = g.child(i);
      if (n.kind() == eng::NodeKind::Group) walk(eng::Group(n.shared()));
      if (n.kind() != eng::NodeKind::Sprite) continue;
      eng::Sprite sp(n.shared());
      if (sp.sheet() && sp.sheet()->image == "sprites/" + sheet + ".png") out.push_back(sp);
    }
  };
  walk(s.e().scenes().viewOf(s.e().scenes().current()));
  return out;
}

eng::Sprite spriteOf(Story& s, const std::string& sheet) {
  std::vector<eng::Sprite> all = spritesOf(s, sheet);
  return all.empty() ? eng::Sprite() : all.front();
}

// ---- the whole road ------------------------------------------------------------------------------

// With no tap after the choice the story runs by itself from page three to the punch game; the game
// stays until next, the last page stays for ever, and its home leads to the menu. The boy's road and
// the girl's have the same scenes, sounds and times.
TEST(WhatSecondRoad, PageThreeToTheMenuAsGirlAndBoy) {
  std::vector<std::string> roads[2];
  const char* children[2] = {"girl", "boy"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(children[k]);
    Story s;
    eng::Engine& e = s.e();
    s.go("whatThree", children[k]);
    const eng::Ms three = s.when("scene show whatThree");
    ASSERT_GE(three, 0);
    // Only the child's sheets follow the choice.
    EXPECT_TRUE(spriteOf(s, std::string("what_p3_") + children[k] + "1"));
    EXPECT_FALSE(spriteOf(s, std::string("what_p3_") + children[1 - k] + "1"));

    e.advance(7157 + 5457 + 5999 + 5000 - 1);
    EXPECT_EQ(s.when("scene show whatFour"), three + 7157);
    EXPECT_EQ(s.when("scene show whatFive"), three + 7157 + 5457);
    EXPECT_EQ(s.when("scene show whatSix"), three + 7157 + 5457 + 5999);
    EXPECT_EQ(s.when("scene show dhisumdhisumintro"), -1);
    e.advance(1);
    const eng::Ms card = s.when("scene show dhisumdhisumintro");
    EXPECT_EQ(card, three + 7157 + 5457 + 5999 + 5000);
    const eng::Ms narration = s.length("sounds/english/dhisum_dhisum.mp3");
    e.advance(1000 + narration);
    const eng::Ms game = s.when("scene show dhisumdhisum");
    EXPECT_EQ(game, card + 1000 + narration);

    // The game stays until next is tapped.
    e.advance(60000);
    EXPECT_EQ(s.current(), "dhisumdhisum");
    const eng::Point next = apptest::centreOf(apptest::drawnOnScreen(eng::Sprite(s.find("next").shared())));
    const eng::Ms tapNext = e.now();
    e.tap(next.x, next.y);
    EXPECT_EQ(s.when("sound play " + kClick, tapNext), tapNext);
    e.advance(s.clickLength());
    EXPECT_EQ(s.when("scene show whatSeven"), tapNext + s.clickLength());

    // The last page never leaves by itself.
    e.advance(10 * 60 * 1000);
    EXPECT_EQ(s.current(), "whatSeven");
    EXPECT_EQ(s.count("scene hide whatSeven"), 0u);
    const eng::Ms tapHome = e.now();
    e.tap(60, 70);
    EXPECT_EQ(s.when("sound play " + kClick, tapHome), tapHome);
    e.advance(s.clickLength() + 100);
    EXPECT_EQ(s.when("scene show menu"), tapHome + s.clickLength());
    EXPECT_EQ(s.current(), "menu");
    EXPECT_EQ(e.trace().errors(), 0);
    roads[k] = s.road("whatThree");
  }
  EXPECT_EQ(roads[0], roads[1]);
}

// The same road entered the way the child enters it: from the choice, through the first half of the
// story; from page three on it is the road above.
TEST(WhatSecondRoad, FromTheChoiceTheStoryReachesTheLastPage) {
  for (const char* child : {"girl", "boy"}) {
    SCOPED_TRACE(child);
    Story direct;
    direct.go("whatThree", child);
    direct.e().advance(40000);

    Story s;
    eng::Engine& e = s.e();
    s.go("select");
    e.advance(500);
    eng::Node picture = s.find(std::string("select_") + child);
    ASSERT_TRUE(picture);
    e.tap(picture.x(), picture.y());
    e.advance(120000);
    EXPECT_EQ(app::data.charName, child);
    const eng::Ms three = s.when("scene show whatThree");
    ASSERT_GE(three, 0);
    EXPECT_EQ(s.current(), "dhisumdhisum");
    std::vector<std::string> a = s.road("whatThree"), b = direct.road("whatThree");
    a.resize(std::min(a.size(), b.size()));
    b.resize(a.size());
    EXPECT_EQ(a, b);
    EXPECT_EQ(e.trace().errors(), 0);
  }
}

// ---- pages three to six: the first of the home tap and the deciding event wins ---------------------

TEST(WhatSecondPages, HomeAndTheAdvanceFirstWins) {
  struct Page {
    const char* scene;
    eng::Ms decides;  // the deciding event, after show
    eng::Ms leaves;   // the advance's switch, after show
    const char* next;
  };
  const Page pages[] = {
      {"whatThree", 6157, 7157, "whatFour"},
      {"whatFour", 1416, 5457, "whatFive"},
      {"whatFive", 4999, 5999, "whatSix"},
      {"whatSix", 4000, 5000, "dhisumdhisumintro"},
  };
  for (const Page& p : pages) {
    // Home at once, just before the deciding event (which then comes during the click), just after
    // it, and at the end of the wait.
    const eng::Ms taps[] = {0, p.decides - 1, p.decides + 1, p.leaves - 1};
    for (eng::Ms at : taps) {
      SCOPED_TRACE(std::string(p.scene) + ", home at " + std::to_string(at) + " ms");
      Story s;
      eng::Engine& e = s.e();
      s.go(p.scene);
      const eng::Ms shown = s.when(std::string("scene show ") + p.scene);
      e.advanceTo(shown + at);
      e.tap(50, 50);
      e.tap(50, 50);  // a second tap never counts
      e.advance(15000);
      const bool home = at < p.decides;
      EXPECT_EQ(s.count("sound play " + kClick), home ? 1u : 0u);
      if (home) {
        EXPECT_EQ(s.when("scene show menu"), shown + at + s.clickLength());
        EXPECT_EQ(s.when(std::string("scene show ") + p.next), -1);
        // Nothing of the page sounds over the menu.
        const eng::Ms menu = s.when("scene show menu");
        for (const auto& l : e.trace().lines()) {
          if (l.time >= menu && l.text.rfind("sound play ", 0) == 0) {
            EXPECT_EQ(l.text.find("/what_"), std::string::npos) << l.text;
          }
        }
      } else {
        EXPECT_EQ(s.when(std::string("scene show ") + p.next), shown + p.leaves);
        EXPECT_EQ(s.when("scene show menu"), -1);
      }
      EXPECT_EQ(e.trace().errors(), 0);
    }
  }
}

// What each page plays, and when, beside its switch.
TEST_F(WhatSecond, PageThreeChainsRunSideBySide) {
  story.go("whatThree", "boy");
  const std::string music = "sounds/sfx/what_p2_bgh.mp3";
  const eng::Ms shown = story.when("scene show whatThree");
  EXPECT_EQ(story.when("sound loop " + music), shown);
  EXPECT_EQ(story.when("sound play sounds/sfx/what_p3.mp3"), shown);
  eng::Sprite manThree = spriteOf(story, "what_p3_m3"), childTwo = spriteOf(story, "what_p3_boy2");
  eng::Sprite childThree = spriteOf(story, "what_p3_boy3");
  EXPECT_FALSE(manThree.visible());
  e.advanceTo(shown + 3366 + 1);  // the man's third step has started, the child is still on its second
  EXPECT_TRUE(manThree.visible());
  EXPECT_TRUE(childTwo.visible());
  EXPECT_FALSE(childThree.visible());
  e.advanceTo(shown + 4374 + 1);
  EXPECT_FALSE(childTwo.visible());
  EXPECT_TRUE(childThree.playing());
  e.advanceTo(shown + 6157 + 500);  // waiting: the man still on his last frame, the child moving
  EXPECT_TRUE(manThree.ended());
  EXPECT_EQ(manThree.frame(), 67);
  EXPECT_TRUE(childThree.playing());
  EXPECT_EQ(story.count("sound stop-all"), 0u);  // the music goes on through the wait
}

TEST_F(WhatSecond, PageFourHidesTheManWhenTheChildLeaves) {
  story.go("whatFour");
  const eng::Ms shown = story.when("scene show whatFour");
  EXPECT_EQ(story.when("sound loop sounds/sfx/what_p2_bgh.mp3"), shown);
  EXPECT_EQ(story.when("sound loop sounds/sfx/what_p4.mp3"), shown);
  eng::Sprite man = spriteOf(story, "what_p4_m1"), one = spriteOf(story, "what_p4_girl1");
  eng::Sprite two = spriteOf(story, "what_p4_girl2");
  EXPECT_FLOAT_EQ(one.x(), app::centerX - 100);
  EXPECT_FALSE(two.visible());
  e.advanceTo(shown + 1416);
  EXPECT_FALSE(man.visible());
  EXPECT_FALSE(one.visible());
  EXPECT_TRUE(two.visible());
  EXPECT_TRUE(two.playing());
  e.advanceTo(shown + 5456);
  EXPECT_TRUE(two.playing());  // loops until the switch, never ending
  EXPECT_EQ(story.current(), "whatFour");
}

TEST_F(WhatSecond, PageFiveBubbleHandsOverToTheTellPicture) {
  story.go("whatFive");
  const eng::Ms shown = story.when("scene show whatFive");
  EXPECT_EQ(story.when("sound play sounds/sfx/what_p5.mp3"), shown);
  eng::Sprite man = spriteOf(story, "what_p5_m1"), bubble = spriteOf(story, "what_p5_bub1");
  eng::Sprite tell = spriteOf(story, "what_p5_tell"), two = spriteOf(story, "what_p5_girl2");
  EXPECT_FLOAT_EQ(man.x(), app::centerX - 150);
  e.advanceTo(shown + 1875);
  EXPECT_FALSE(bubble.visible());
  EXPECT_TRUE(tell.visible());
  EXPECT_TRUE(tell.drawnRect().width <= 3);  // the tell picture first shows from 2292 ms
  e.advanceTo(shown + 2300);
  EXPECT_GT(tell.drawnRect().width, 3);
  e.advanceTo(shown + 4833);
  EXPECT_TRUE(tell.ended());
  EXPECT_EQ(tell.frame(), 71);
  EXPECT_TRUE(two.playing());
  e.advanceTo(shown + 4999);
  EXPECT_TRUE(two.ended());
  EXPECT_EQ(story.current(), "whatFive");
}

// The last page: the narration's end pauses the child; the pop layers play once, together, and rest
// on their last frame; the home button pulses at (60, 70).
TEST_F(WhatSecond, LastPageChildStopsWithTheNarration) {
  story.go("whatSeven", "boy");
  const eng::Ms shown = story.when("scene show whatSeven");
  const std::string narration = "sounds/english/what_p7.mp3";
  EXPECT_EQ(story.when("sound play " + narration), shown);
  EXPECT_EQ(story.count("sound loop sounds/sfx/what_p2_bgh.mp3"), 0u);
  eng::Sprite child = spriteOf(story, "what_p7_boy");
  ASSERT_TRUE(child);
  EXPECT_FLOAT_EQ(child.y(), app::centerY - 10);
  std::vector<eng::Sprite> pops;
  for (const char* p : {"what_p7_pop01", "what_p7_pop02", "what_p7_pop03", "what_p7_pop04", "what_p7_pop05"})
    pops.push_back(spriteOf(story, p));
  eng::Sprite home = spriteOf(story, "homeanim");
  for (const eng::Sprite& p : pops) {
    EXPECT_FLOAT_EQ(p.y(), app::centerY + 20);
    EXPECT_TRUE(p.playing());
  }
  EXPECT_FLOAT_EQ(home.x(), 60);
  EXPECT_FLOAT_EQ(home.y(), 70);
  const eng::Ms length = story.length(narration);
  ASSERT_LT(length, 18791);
  e.advanceTo(shown + length - 1);
  EXPECT_TRUE(child.playing());
  e.advanceTo(shown + length);
  EXPECT_FALSE(child.playing());
  EXPECT_TRUE(child.visible());
  for (const eng::Sprite& p : pops) EXPECT_TRUE(p.playing());
  e.advanceTo(shown + 18791);
  for (const eng::Sprite& p : pops) {
    EXPECT_TRUE(p.ended());
    EXPECT_EQ(p.frame(), 451);
    EXPECT_TRUE(p.visible());
  }
  EXPECT_TRUE(home.playing());
  e.advance(60000);
  EXPECT_FALSE(child.playing());
  EXPECT_EQ(story.current(), "whatSeven");
  // The corner of the button's canvas, outside its drawing, takes no tap.
  e.tap(60 - 55, 70 - 55);
  e.advance(1000);
  EXPECT_EQ(story.count("sound play " + kClick), 0u);
}

// A home tap while the last page's narration plays: the click sounds over it; the child is never
// paused, since the narration's completion after cleanUp does nothing.
TEST_F(WhatSecond, LastPageHomeDuringTheNarration) {
  story.go("whatSeven");
  const eng::Ms shown = story.when("scene show whatSeven");
  eng::Sprite child = spriteOf(story, "what_p7_girl");
  e.advanceTo(shown + 1000);
  e.tap(60, 70);
  e.tap(60, 70);
  e.advance(5000);
  EXPECT_EQ(story.count("sound play " + kClick), 1u);
  EXPECT_EQ(story.when("scene show menu"), shown + 1000 + story.clickLength());
  EXPECT_EQ(story.count("sound end sounds/english/what_p7.mp3"), 0u);
  EXPECT_EQ(e.trace().errors(), 0);
}

// Scales by device class: pages three and five share the leading sprite's pageScaling, page six
// takes sheetScaling for its three layers, and on the last page the pop layers and the animated home
// button copy the child's scale; offsets are the same on every class.
TEST(WhatSecondPages, ScalesByDeviceClass) {
  for (const Device& d : devices()) {
    SCOPED_TRACE(app::deviceClassName(d.cls));
    const app::ScalePair page = app::pageScalingTable()[app::classIndex(d.cls)];
    const app::ScalePair sheet = app::sheetScalingTable()[app::classIndex(d.cls)];
    struct Visit {
      const char* scene;
      std::vector<const char*> sheets;
      app::ScalePair scale;
    };
    const Visit visits[] = {
        {"whatThree", {"what_p3_m1", "what_p3_m2", "what_p3_m3", "what_p3_girl1", "what_p3_girl2", "what_p3_girl3"},
         page},
        {"whatFour", {"what_p4_m1", "what_p4_girl1", "what_p4_girl2"}, page},
        {"whatFive", {"what_p5_m1", "what_p5_p1", "what_p5_girl1", "what_p5_girl2", "what_p5_bub1", "what_p5_tell"},
         page},
        {"whatSix", {"what_p6_bg01", "what_p6_bg02", "what_p6_van"}, sheet},
        {"whatSeven",
         {"what_p7_girl", "what_p7_pop01", "what_p7_pop02", "what_p7_pop03", "what_p7_pop04", "what_p7_pop05",
          "homeanim"},
         page},
        {"dhisumdhisum", {"dhisum_m1", "dhisum_pemko_out", "dhisum_punch", "how_5_hand", "nextanim"}, sheet},
    };
    for (const Visit& v : visits) {
      Story s(d);
      s.go(v.scene);
      for (const char* name : v.sheets) {
        eng::Sprite sp = spriteOf(s, name);
        ASSERT_TRUE(sp) << v.scene << " " << name;
        EXPECT_FLOAT_EQ(sp.xScale(), v.scale.x) << v.scene << " " << name;
        EXPECT_FLOAT_EQ(sp.yScale(), v.scale.y) << v.scene << " " << name;
      }
      EXPECT_EQ(s.e().trace().errors(), 0) << v.scene;
    }
    Story five(d);
    five.go("whatFive");
    EXPECT_FLOAT_EQ(spriteOf(five, "what_p5_m1").x(), app::centerX - 150);
    Story seven(d);
    seven.go("whatSeven");
    EXPECT_FLOAT_EQ(spriteOf(seven, "homeanim").x(), 60);
    EXPECT_FLOAT_EQ(spriteOf(seven, "homeanim").y(), 70);
  }
}

// ---- the monkey ----------------------------------------------------------------------------------

// Random taps, touches and drags for two virtual minutes, on a tablet and on a narrow phone, from page
// three, from the punch game and from the last page: no error
// line. The monkey may tap home and wander on into the menu and beyond.
TEST(WhatSecondMonkey, RunsCleanForTwoMinutes) {
  for (const Device& d : {devices()[app::classIndex(app::DeviceClass::ipad)],
                          devices()[app::classIndex(app::DeviceClass::otherUpTo860)]}) {
    const std::pair<const char*, std::uint64_t> starts[] = {{"whatThree", 7}, {"dhisumdhisum", 21}, {"whatSeven", 5}};
    for (const auto& [start, seed] : starts) {
      SCOPED_TRACE(std::string(app::deviceClassName(d.cls)) + " from " + start);
      Story s(d);
      s.go(start, "boy");
      const eng::Ms t0 = s.e().now();
      std::string error;
      EXPECT_EQ(eng::runMonkey(s.e(), 120, seed, error), 0) << error;
      EXPECT_GE(s.e().now(), t0 + 120000);
      EXPECT_EQ(s.e().trace().errors(), 0);
    }
  }
}

}  // namespace
