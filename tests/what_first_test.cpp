// The What story's first half in virtual time: the character choice, the opening page and pages one
// and two, driven headless as a child would, with every expected time computed from the sound
// lengths the audio layer reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"
#include "app/startup.h"
#include "app_harness.h"

using apptest::centreOf;
using apptest::Device;
using apptest::devices;
using apptest::drawnOnScreen;

namespace {

const eng::Point kHome{50, 50};

std::string sfx(const std::string& file) { return app::Data::sfxSounds + file; }

using apptest::collect;

// The sprites of a view by sheet name ("what_p1_girl1"), and the view's objects in drawing order.
struct Screen {
  std::map<std::string, eng::Sprite> sprites;
  std::vector<eng::Node> order;

  eng::Sprite operator[](const std::string& sheet) const {
    auto it = sprites.find(sheet);
    return it == sprites.end() ? eng::Sprite() : it->second;
  }
  std::set<std::string> sheets() const {
    std::set<std::string> s;
    for (const auto& [name, sprite] : sprites) s.insert(name);
    return s;
  }
  int indexOf(const eng::Node& n) const {
    for (std::size_t i = 0; i < order.size(); ++i)
      if (order[i] == n) return int(i);
    return -1;
  }
  eng::Node picture(const std::string& path) const {
    for (const eng::Node& n : order)
      if (n.kind() == eng::NodeKind::Picture && eng::Picture(n.shared()).path() == path) return n;
    return eng::Node();
  }
};

// A headless app world set up as start-up sets it up (settings record, device class, stage metrics,
// shared sheets, every scene), with a silent stand-in for the main menu, so that a road can start
// at any scene of the story.
class Story {
 public:
  explicit Story(const Device& d = devices()[0]) : world_(d), e(world_.engine()) {
    app::buildSharedSheets();
    app::installScenes();
    app::addScene(e.scenes(), "menu", [] { return std::make_unique<apptest::Probe>(apptest::Probe::Build{}); });
  }

  void go(const std::string& name) {
    e.start([&] { app::switchToScene(name); });
  }
  eng::Ms len(const std::string& path) { return e.audio().length(path); }
  void tap(eng::Point p) { e.tap(p.x, p.y); }
  std::string current() { return e.scenes().displayName(e.scenes().current()); }
  eng::Ms at(const std::string& text, eng::Ms from = 0) { return test::timeOf(e, text, from); }
  std::size_t count(const std::string& prefix) { return test::traceOf(e, prefix).size(); }

  Screen screen() {
    Screen s;
    collect(e.scenes().viewOf(e.scenes().current()), s.order);
    for (const eng::Node& n : s.order) {
      if (n.kind() != eng::NodeKind::Sprite) continue;
      eng::Sprite sp(n.shared());
      if (!sp.sheet()) continue;
      std::string name = sp.sheet()->name;
      const std::string prefix = app::Data::sprites + ".";
      if (name.rfind(prefix, 0) == 0) name = name.substr(prefix.size());
      s.sprites[name] = sp;
    }
    return s;
  }

  // When the switch to `name` came: its show, or the manager's report that there is no such scene
  // (the second half of the story may not be installed); -1 when it never came.
  eng::Ms arrival(const std::string& name, eng::Ms from = 0) {
    const eng::Ms shown = at("scene show " + name, from);
    return shown >= 0 ? shown : at("error no scene named " + name, from);
  }

  // Sound lengths the story's timing follows.
  eng::Ms click() { return len(sfx("click.mp3")); }
  eng::Ms intro() { return len(sfx("what_start_intro.mp3")); }
  eng::Ms pemkho() { return len(sfx("what_start_pemkho.mp3")); }
  eng::Ms p1() { return len(sfx("what_p1.mp3")); }

  // Nominal switch times of the pages, from their show.
  eng::Ms startLeaves() { return intro() + pemkho() + 1000; }
  static constexpr eng::Ms kP1Starts = 12541;  // 4875 + 3500 + 2708 + 1458
  eng::Ms oneLeaves() { return kP1Starts + p1() + 1000; }
  static constexpr eng::Ms kTwoLeaves = 9500;

 private:
  apptest::World world_;

 public:
  eng::Engine& e;
};

eng::Point girlPicture() { return {app::centerX + 200, app::centerY}; }
eng::Point boyPicture() { return {app::centerX - 200, app::centerY}; }

// The road from the character choice to the switch away from page two, with the scene and sound
// lines relative to the child's tap and the sheets each screen shows.
struct Road {
  std::vector<std::string> lines;
  std::map<std::string, std::set<std::string>> sheets;  // by scene
  std::string charName;
};

Road storyRoad(Story& s, eng::Point child) {
  Road road;
  s.go("select");
  s.e.advance(300);
  const eng::Ms tap = s.e.now();
  s.tap(child);
  s.e.advance(1);
  road.sheets["select"] = s.screen().sheets();
  road.charName = app::data.charName;

  const eng::Ms showStart = tap + 458;
  s.e.advanceTo(showStart + 1);
  road.sheets[s.current()] = s.screen().sheets();
  const eng::Ms showOne = showStart + s.startLeaves();
  s.e.advanceTo(showOne + 1);
  road.sheets[s.current()] = s.screen().sheets();
  const eng::Ms showTwo = showOne + s.oneLeaves();
  s.e.advanceTo(showTwo + 1);
  road.sheets[s.current()] = s.screen().sheets();
  s.e.advanceTo(showTwo + Story::kTwoLeaves + 1);

  for (const auto& l : s.e.trace().lines()) {
    if (l.time < tap) continue;
    if (l.time > showTwo + Story::kTwoLeaves) break;
    if (l.text.rfind("scene ", 0) == 0 || l.text.rfind("sound ", 0) == 0)
      road.lines.push_back(std::to_string(l.time - tap) + " " + l.text);
  }
  return road;
}

// The sounds started before `before` (ms after the tap).
std::vector<std::string> starts(const Road& road, eng::Ms before) {
  std::vector<std::string> out;
  for (const std::string& l : road.lines)
    if (std::stoll(l) < before &&
        (l.find(" sound play ") != std::string::npos || l.find(" sound loop ") != std::string::npos))
      out.push_back(l);
  return out;
}

}  // namespace

// The girl's road: every switch at its time, every page's music and narrations in order, and the
// girl's sheets on the pages that follow the choice.
TEST(WhatFirstHalf, GirlRoadFromTheChoiceToPageThree) {
  Story s;
  const Road road = storyRoad(s, girlPicture());
  EXPECT_EQ(road.charName, "girl");

  const eng::Ms start = 458;
  const eng::Ms one = start + s.startLeaves();
  const eng::Ms two = one + s.oneLeaves();
  auto line = [](eng::Ms t, const std::string& text) { return std::to_string(t) + " " + text; };

  const std::vector<std::string> expectedStarts = {
      line(0, "sound play " + sfx("select.mp3")),
      line(start, "sound play " + sfx("what_start_intro.mp3")),
      line(start + s.intro(), "sound play " + sfx("what_start_pemkho.mp3")),
      line(one, "sound loop " + sfx("what_p1_bg1s.mp3")),
      line(one, "sound play " + sfx("what_p1_sc1.mp3")),
      line(one + Story::kP1Starts, "sound play " + sfx("what_p1.mp3")),
      line(two, "sound loop " + sfx("what_p2_bgh.mp3")),
      line(two, "sound play " + sfx("what_p2_sc2.mp3")),
  };
  EXPECT_EQ(starts(road, two + Story::kTwoLeaves), expectedStarts);

  auto has = [&](const std::string& l) {
    return std::find(road.lines.begin(), road.lines.end(), l) != road.lines.end();
  };
  for (const auto& [t, scene] : std::vector<std::pair<eng::Ms, std::string>>{
           {start, "whatStart"}, {one, "whatOne"}, {two, "whatTwo"}}) {
    EXPECT_TRUE(has(line(t, "scene show " + scene))) << scene;
    EXPECT_TRUE(has(line(t, "sound stop-all"))) << "the page before " << scene << " is silenced as it goes";
  }
  // Page two leaves 9500 ms after its show for page three (or the report that it is missing).
  const eng::Ms three = s.arrival("whatThree");
  ASSERT_GE(three, 0);
  EXPECT_EQ(three - s.at("scene show whatTwo"), Story::kTwoLeaves);
  EXPECT_TRUE(has(line(two + Story::kTwoLeaves, "scene hide whatTwo")));

  EXPECT_TRUE(road.sheets.at("select").count("select_effect_over"));
  EXPECT_EQ(road.sheets.at("whatStart"),
            (std::set<std::string>{"what_start_man01", "what_start_man02", "what_start_pemko", "what_start_text",
                                   "what_start_pop"}));
  EXPECT_EQ(road.sheets.at("whatOne"),
            (std::set<std::string>{"what_p1_bfly", "what_p1_girl1", "what_p1_girl2", "what_p1_mone", "what_p1_mtwo",
                                   "what_p1_mthree", "what_p1_mfour", "what_start_pemko"}));
  EXPECT_EQ(road.sheets.at("whatTwo"), (std::set<std::string>{"what_p2_girl", "what_p2_m1", "what_p2_m2"}));

  // Whether or not page three is there, the app runs on: the menu can still be reached.
  s.go("menu");
  EXPECT_EQ(s.current(), "menu");
}

// The boy's road sounds and switches exactly as the girl's; only the child's sheets differ.
TEST(WhatFirstHalf, BoyRoadIsTheGirlsWithOtherSheets) {
  Road girl, boy;
  {
    Story s;
    girl = storyRoad(s, girlPicture());
  }
  {
    Story s;
    boy = storyRoad(s, boyPicture());
  }
  EXPECT_EQ(boy.charName, "boy");
  EXPECT_EQ(boy.lines, girl.lines);
  EXPECT_EQ(boy.sheets.at("whatStart"), girl.sheets.at("whatStart"));
  auto girlToBoy = [](std::set<std::string> sheets) {
    std::set<std::string> out;
    for (std::string n : sheets) {
      if (auto p = n.find("girl"); p != std::string::npos) n.replace(p, 4, "boy");
      out.insert(n);
    }
    return out;
  };
  EXPECT_EQ(boy.sheets.at("whatOne"), girlToBoy(girl.sheets.at("whatOne")));
  EXPECT_EQ(boy.sheets.at("whatTwo"), girlToBoy(girl.sheets.at("whatTwo")));
  EXPECT_TRUE(boy.sheets.at("whatOne").count("what_p1_boy1"));
  EXPECT_TRUE(boy.sheets.at("whatTwo").count("what_p2_boy"));
}

// The first tap chooses; later taps on either child change nothing.
TEST(WhatFirstHalf, ChoiceFirstTapWins) {
  struct Case {
    const char* what;
    std::vector<eng::Point (*)()> taps;  // 100 ms apart
    const char* charName;
  };
  const Case cases[] = {
      {"boy, then girl during the burst", {boyPicture, girlPicture}, "boy"},
      {"girl twice", {girlPicture, girlPicture}, "girl"},
      {"boy three times", {boyPicture, boyPicture, boyPicture}, "boy"},
  };
  for (const Case& c : cases) {
    Story s;
    s.go("select");
    s.e.advance(200);
    const eng::Ms first = s.e.now();
    std::size_t bursts = 0;
    for (auto where : c.taps) {
      s.tap(where());
      s.e.advance(1);
      bursts = std::max(bursts, std::size_t(s.screen().sprites.count("select_effect_over")));
      s.e.advance(99);
    }
    s.e.advance(2000);
    EXPECT_EQ(app::data.charName, c.charName) << c.what;
    EXPECT_EQ(s.count("sound play " + sfx("select.mp3")), 1u) << c.what;
    EXPECT_EQ(s.count("scene show whatStart"), 1u) << c.what;
    EXPECT_EQ(s.at("scene show whatStart"), first + 458) << c.what;
    EXPECT_EQ(bursts, 1u) << c.what;
  }
}

// With no tap the choice stays for ever; a second visit starts afresh and a new choice replaces
// the earlier one.
TEST(WhatFirstHalf, ChoiceWaitsAndEveryVisitIsFresh) {
  Story s;
  s.go("select");
  s.e.advance(60000);
  EXPECT_EQ(s.current(), "select");
  EXPECT_EQ(s.count("sound "), 0u);

  s.tap(boyPicture());
  s.e.advance(1000);
  EXPECT_EQ(app::data.charName, "boy");
  s.go("menu");
  s.go("select");
  const Screen fresh = s.screen();
  EXPECT_FALSE(fresh.sprites.count("select_effect_over"));
  EXPECT_FALSE(fresh.picture(app::Data::assets + "select_boy02.png"));
  s.tap(girlPicture());
  s.e.advance(1000);
  EXPECT_EQ(app::data.charName, "girl");
  EXPECT_EQ(s.current(), "whatStart");
}

// Home against the advance, on each page: the first of them wins.
TEST(WhatFirstHalf, HomeAndAdvanceRaces) {
  struct Case {
    const char* what;
    const char* page;
    std::function<eng::Ms(Story&)> tapAt;  // ms after the page's show
    int taps;                              // the second one half a click later
    bool home;                             // else the page advances at its nominal time
    const char* next;
    std::function<eng::Ms(Story&)> nominal;
    const char* neverStarts;  // a narration the home tap must keep from starting
  };
  auto startLeaves = [](Story& s) { return s.startLeaves(); };
  auto oneLeaves = [](Story& s) { return s.oneLeaves(); };
  auto twoLeaves = [](Story&) { return Story::kTwoLeaves; };
  const Case cases[] = {
      {"whatStart: home during the first narration", "whatStart", [](Story& s) { return s.intro() / 2; }, 1, true,
       "whatOne", startLeaves, "what_start_pemkho.mp3"},
      {"whatStart: home during the advance delay", "whatStart", [](Story& s) { return s.startLeaves() - 500; }, 1,
       false, "whatOne", startLeaves, nullptr},
      {"whatOne: home just before man two ends", "whatOne",
       [](Story& s) { return Story::kP1Starts - s.click() / 2; }, 1, true, "whatTwo", oneLeaves, nullptr},
      {"whatOne: home during what_p1.mp3", "whatOne", [](Story& s) { return Story::kP1Starts + s.p1() / 2; }, 1,
       true, "whatTwo", oneLeaves, nullptr},
      {"whatOne: home during the advance delay", "whatOne", [](Story& s) { return s.oneLeaves() - 500; }, 1, false,
       "whatTwo", oneLeaves, nullptr},
      {"whatOne: second home tap during the click", "whatOne", [](Story&) { return eng::Ms(1000); }, 2, true,
       "whatTwo", oneLeaves, "what_p1.mp3"},
      {"whatTwo: home just before the child's end", "whatTwo", [](Story& s) { return 8500 - s.click() / 2; }, 1, true,
       "whatThree", twoLeaves, nullptr},
      {"whatTwo: home during the advance delay", "whatTwo", [](Story&) { return eng::Ms(9000); }, 1, false,
       "whatThree", twoLeaves, nullptr},
  };
  for (const Case& c : cases) {
    Story s;
    s.go(c.page);
    const eng::Ms shown = s.e.now();
    const eng::Ms tap = shown + c.tapAt(s);
    s.e.advanceTo(tap);
    s.tap(kHome);
    if (c.taps > 1) {
      s.e.advance(s.click() / 2);
      s.tap(kHome);
    }
    s.e.advanceTo(shown + c.nominal(s) + 5000);

    const std::size_t clicks = s.count("sound play " + sfx("click.mp3"));
    if (c.home) {
      EXPECT_EQ(clicks, 1u) << c.what;
      EXPECT_EQ(s.current(), "menu") << c.what;
      EXPECT_EQ(s.at("scene show menu"), tap + s.click()) << c.what;
      EXPECT_EQ(s.arrival(c.next), -1) << c.what;
      // Nothing of the page sounds over the menu.
      const eng::Ms menu = s.at("scene show menu");
      for (const std::string& l : test::traceOf(s.e, "sound "))
        if (std::stoll(l) > menu) ADD_FAILURE() << c.what << ": " << l;
      EXPECT_EQ(s.at("sound stop-all", tap), menu) << c.what;
    } else {
      EXPECT_EQ(clicks, 0u) << c.what;
      EXPECT_EQ(s.count("scene show menu"), 0u) << c.what;
      EXPECT_EQ(s.arrival(c.next), shown + c.nominal(s)) << c.what;
    }
    if (c.neverStarts) {
      EXPECT_EQ(s.count("sound play " + sfx(c.neverStarts)), 0u) << c.what;
    }
  }
}

// While the click plays, the page goes on: man two's end during it still starts man three, the
// mascot and the narration, which cleanUp then stops with no advance.
TEST(WhatFirstHalf, PageOneRunsOnDuringTheClick) {
  Story s;
  s.go("whatOne");
  const eng::Ms shown = s.e.now();
  s.e.advanceTo(shown + Story::kP1Starts - s.click() / 2);
  s.tap(kHome);
  s.e.advance(1 + s.click() / 2);
  const Screen page = s.screen();
  EXPECT_TRUE(page["what_p1_mthree"].visible());
  EXPECT_TRUE(page["what_start_pemko"].visible());
  EXPECT_EQ(s.at("sound play " + sfx("what_p1.mp3")), shown + Story::kP1Starts);
  s.e.advance(20000);
  EXPECT_EQ(s.current(), "menu");
  EXPECT_EQ(s.count("scene show whatTwo"), 0u);
}

// Which layers show when: the chain steps of each page.
TEST(WhatFirstHalf, PageLayersFollowTheirChains) {
  struct Check {
    eng::Ms at;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  struct Case {
    const char* page;
    std::vector<Check> checks;
    std::function<eng::Ms(Story&)> leaves;
  };
  const Case cases[] = {
      {"whatStart",
       {{100, {"what_start_man01", "what_start_pemko"}, {"what_start_man02", "what_start_text", "what_start_pop"}},
        {3500, {"what_start_man02", "what_start_text"}, {"what_start_man01", "what_start_pemko", "what_start_pop"}},
        {4500, {"what_start_man02", "what_start_text", "what_start_pop"}, {"what_start_pemko"}}},
       [](Story& s) { return s.startLeaves(); }},
      {"whatOne",
       {{100,
         {"what_p1_girl1"},
         {"what_p1_bfly", "what_p1_girl2", "what_p1_mone", "what_p1_mtwo", "what_p1_mthree", "what_p1_mfour",
          "what_start_pemko"}},
        {5000, {"what_p1_girl2", "what_p1_bfly"}, {"what_p1_girl1", "what_p1_mone"}},
        {9000, {"what_p1_girl2", "what_p1_bfly", "what_p1_mone"}, {"what_p1_mtwo"}},
        {11200, {"what_p1_mtwo"}, {"what_p1_mone", "what_p1_mthree"}},
        {12600, {"what_p1_mthree", "what_start_pemko", "what_p1_bfly"}, {"what_p1_mtwo", "what_p1_mfour"}},
        {16100, {"what_p1_mfour", "what_start_pemko", "what_p1_girl2"}, {"what_p1_mthree"}}},
       [](Story& s) { return s.oneLeaves(); }},
      {"whatTwo",
       {{100, {"what_p2_girl", "what_p2_m1"}, {"what_p2_m2"}},
        {5500, {"what_p2_girl", "what_p2_m2"}, {"what_p2_m1"}},
        {9000, {"what_p2_girl", "what_p2_m2"}, {"what_p2_m1"}}},
       [](Story&) { return Story::kTwoLeaves; }},
  };
  for (const Case& c : cases) {
    Story s;
    s.go(c.page);
    const eng::Ms shown = s.e.now();
    // The home button lies above every sprite from the build on.
    const Screen built = s.screen();
    EXPECT_EQ(built.order.back(), built.picture(app::Data::assets + "homebtn.png")) << c.page;
    for (const Check& k : c.checks) {
      ASSERT_LT(k.at, c.leaves(s)) << c.page << ": the stand-in narrations are too short for this check";
      s.e.advanceTo(shown + k.at);
      const Screen page = s.screen();
      for (const char* n : k.shown) EXPECT_TRUE(page[n].visible()) << c.page << " at " << k.at << ": " << n;
      for (const char* n : k.hidden) {
        EXPECT_TRUE(page[n]) << n;
        EXPECT_FALSE(page[n].visible()) << c.page << " at " << k.at << ": " << n;
      }
    }
  }
}

// Page one's butterfly flies above the home button from the moment it shows, yet home still takes
// the tap.
TEST(WhatFirstHalf, ButterflyAboveHomeTakesNoTaps) {
  Story s;
  s.go("whatOne");
  const Screen before = s.screen();
  const eng::Node home = before.picture(app::Data::assets + "homebtn.png");
  ASSERT_TRUE(home);
  EXPECT_LT(before.indexOf(before["what_p1_bfly"]), before.indexOf(home));
  s.e.advance(5000);
  const Screen after = s.screen();
  EXPECT_GT(after.indexOf(after["what_p1_bfly"]), after.indexOf(home));
  EXPECT_EQ(after.order.back(), eng::Node(after["what_p1_bfly"]));
  // A tap on home wherever the butterfly is.
  s.tap(kHome);
  EXPECT_EQ(s.count("sound play " + sfx("click.mp3")), 1u);
}

// Every device class builds every page without an error; scales and places follow the class.
TEST(WhatFirstHalf, EveryDeviceClass) {
  for (const Device& d : devices()) {
    const char* cls = app::deviceClassName(d.cls);
    for (bool boy : {false, true}) {
      Story s(d);
      const app::ScalePair page = app::pageScaling();
      const app::ScalePair sheet = app::byClass(app::sheetScalingTable());
      auto scaleIs = [&](const eng::Sprite& sp, app::ScalePair want, const std::string& n) {
        EXPECT_FLOAT_EQ(sp.xScale(), want.x) << cls << " " << n;
        EXPECT_FLOAT_EQ(sp.yScale(), want.y) << cls << " " << n;
      };

      // The burst lies on the tapped picture, the highlight above it.
      s.go("select");
      const eng::Point child = boy ? boyPicture() : girlPicture();
      s.tap(child);
      s.e.advance(1);
      const Screen choice = s.screen();
      const eng::Sprite burst = choice["select_effect_over"];
      ASSERT_TRUE(burst) << cls;
      const eng::Node highlight =
          choice.picture(app::Data::assets + (boy ? "select_boy02.png" : "select_girl02.png"));
      ASSERT_TRUE(highlight) << cls;
      const eng::Point burstCentre = centreOf(drawnOnScreen(burst));
      const eng::Point pictureCentre = centreOf(highlight.contentBounds());
      EXPECT_NEAR(burstCentre.x, child.x, 3) << cls;
      EXPECT_NEAR(burstCentre.y, child.y, 3) << cls;
      EXPECT_NEAR(pictureCentre.x, child.x, 0.01) << cls;
      EXPECT_GT(choice.indexOf(highlight), choice.indexOf(burst)) << cls;

      // The opening page: the mascot alone scaled by sheetScaling.
      s.e.advance(458);
      ASSERT_EQ(s.current(), "whatStart") << cls;
      Screen start = s.screen();
      for (const char* n : {"what_start_man01", "what_start_man02", "what_start_text", "what_start_pop"})
        scaleIs(start[n], page, n);
      scaleIs(start["what_start_pemko"], sheet, "what_start_pemko");

      // Page one: apart on otherUpTo860 only; the butterfly at the centre by sheetScaling.
      s.e.advance(s.startLeaves());
      ASSERT_EQ(s.current(), "whatOne") << cls;
      const Screen one = s.screen();
      const bool apart = d.cls == app::DeviceClass::otherUpTo860;
      const std::string c = boy ? "boy" : "girl";
      for (const std::string& n : {"what_p1_" + c + "1", "what_p1_" + c + "2"}) {
        EXPECT_FLOAT_EQ(one[n].x(), app::centerX - (apart ? 100 : 0)) << cls << " " << n;
        scaleIs(one[n], page, n);
      }
      for (const std::string n : {"what_p1_mone", "what_p1_mtwo", "what_p1_mthree", "what_p1_mfour", "what_start_pemko"}) {
        EXPECT_FLOAT_EQ(one[n].x(), app::centerX + (apart ? 100 : 0)) << cls << " " << n;
        scaleIs(one[n], page, n);
      }
      EXPECT_FLOAT_EQ(one["what_p1_bfly"].x(), app::centerX) << cls;
      scaleIs(one["what_p1_bfly"], sheet, "what_p1_bfly");
      for (const auto& [n, sp] : one.sprites) EXPECT_FLOAT_EQ(sp.y(), app::centerY) << cls << " " << n;

      // Page two: every sprite at the centre, at the leading sprite's scale.
      s.e.advance(s.oneLeaves());
      ASSERT_EQ(s.current(), "whatTwo") << cls;
      const Screen two = s.screen();
      EXPECT_EQ(two.sprites.size(), 3u) << cls;
      for (const auto& [n, sp] : two.sprites) {
        EXPECT_FLOAT_EQ(sp.x(), app::centerX) << cls << " " << n;
        EXPECT_FLOAT_EQ(sp.y(), app::centerY) << cls << " " << n;
        scaleIs(sp, page, n);
      }
      s.e.advance(Story::kTwoLeaves - 1);

      for (const std::string& l : test::traceOf(s.e, "error ")) ADD_FAILURE() << cls << ": " << l;
    }
  }
}

// The whole road as the program runs it: start-up, the splash, the menu's What button, the girl,
// the opening page, pages one and two, and home from page two back to the menu.
TEST(WhatFirstHalf, WholeRoadThroughTheMenu) {
  test::TempDir docs;
  eng::Engine e(test::headlessOptions(docs.path()));
  app::startUp(e);
  auto len = [&](const std::string& f) { return e.audio().length(sfx(f)); };
  const eng::Ms menuShown = app::kPreparationDelay + app::kLoadingWait + 1000 + len("splash.mp3");
  e.advanceTo(menuShown + 3000);
  ASSERT_EQ(test::timeOf(e, "scene show menu"), menuShown);

  // The menu's What button, tapped on its drawing.
  eng::Group menu = e.scenes().viewOf(app::sceneId("menu"));
  std::vector<eng::Node> nodes;
  collect(menu, nodes);
  eng::Sprite what;
  for (const eng::Node& n : nodes)
    if (n.name() == "select") what = eng::Sprite(n.shared());
  ASSERT_TRUE(what);
  const eng::Point button = centreOf(drawnOnScreen(what));
  const eng::Ms whatTap = e.now();
  e.tap(button.x, button.y);
  e.advance(len("menuclick.mp3") + 10);
  EXPECT_EQ(test::timeOf(e, "scene show select"), whatTap + len("menuclick.mp3"));

  const eng::Ms girlTap = e.now();
  e.tap(app::centerX + 200, app::centerY);
  const eng::Ms start = girlTap + 458;
  const eng::Ms one = start + len("what_start_intro.mp3") + len("what_start_pemkho.mp3") + 1000;
  const eng::Ms two = one + 12541 + len("what_p1.mp3") + 1000;
  e.advanceTo(two + 2000);
  EXPECT_EQ(test::timeOf(e, "scene show whatStart"), start);
  EXPECT_EQ(test::timeOf(e, "scene show whatOne"), one);
  EXPECT_EQ(test::timeOf(e, "scene show whatTwo"), two);
  EXPECT_EQ(app::data.charName, "girl");

  e.tap(kHome.x, kHome.y);
  e.advance(len("click.mp3") + 10);
  EXPECT_EQ(test::timeOf(e, "scene show menu", two), two + 2000 + len("click.mp3"));
  EXPECT_EQ(e.scenes().displayName(e.scenes().current()), "menu");
  for (const std::string& l : test::traceOf(e, "error ")) ADD_FAILURE() << l;
}
