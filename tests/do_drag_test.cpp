// The Do section's first half in virtual time: the title card, the choose-four-people drag with its
// slot rules, and the result screen with its guard loop and its three ways out.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "do_world.h"

using apptest::centreOf;
using dotest::asset;
using dotest::DoWorld;
using dotest::english;
using dotest::fillSlots;
using dotest::kPeople;
using dotest::Selection;
using dotest::sfx;

namespace {

namespace fs = std::filesystem;

constexpr eng::Ms kCard = 2000;
constexpr eng::Ms kResultDelay = 1000;
constexpr eng::Ms kGuardRun = 1320;
constexpr eng::Ms kGuardPause = 500;

// Goes from the title card to the selection screen and waits for the intro narration's end.
// Returns when dragging opened.
eng::Ms openSelection(DoWorld& w) {
  w.go("dodragIntro");
  w.e.advanceTo(kCard);
  EXPECT_EQ(w.current(), "dodrag");
  w.e.advance(w.len(english("do_drag_intro.mp3")));
  return w.e.now();
}

struct ResultLayout {
  apptest::Device device;
  std::array<eng::Point, 4> places;
};

}  // namespace

// The title card, the narration that holds dragging back, four drops with their sounds and the
// result screen with the chosen people in slot order and the guard loop on time, on two classes.
TEST(DoDragRoad, TitleCardSelectionAndResultScreen) {
  const ResultLayout layouts[] = {
      {apptest::devices()[0], {{{403, 307}, {625, 307}, {401, 558}, {625, 558}}}},
      {apptest::devices()[3], {{{409, 257}, {552, 257}, {407, 482}, {552, 482}}}},  // otherUpTo860: rows of 4
  };
  for (const ResultLayout& layout : layouts) {
    SCOPED_TRACE(app::deviceClassName(layout.device.cls));
    DoWorld w(layout.device);
    Selection s{w};
    w.go("dodragIntro");
    w.e.advanceTo(kCard - 1);
    w.tap({app::centerX, app::centerY});
    EXPECT_EQ(w.current(), "dodragIntro");
    w.e.advanceTo(kCard);
    EXPECT_EQ(w.at("scene show dodrag"), kCard);
    EXPECT_EQ(w.count("sound play"), 1u) << "the card plays nothing; the selection its narration";
    EXPECT_EQ(w.at("sound play " + english("do_drag_intro.mp3")), kCard);

    // The grid: twelve people from the line's right, each label over its picture's lower part.
    const eng::Rect line = w.picture(asset("do_drag_line.png")).contentBounds();
    const eng::Rect first = s.person(kPeople[0]).contentBounds();
    EXPECT_NEAR(first.x, line.right() + (layout.device.cls == app::DeviceClass::ipad ? 50 : 70), 0.01);
    const int rowLength = layout.device.cls == app::DeviceClass::ipad ? 3 : 4;
    for (std::size_t i = 0; i < kPeople.size(); ++i) {
      const eng::Rect r = s.person(kPeople[i]).contentBounds();
      const eng::Rect l = s.label(kPeople[i]).contentBounds();
      EXPECT_NEAR(l.x, r.x, 0.01) << kPeople[i];
      EXPECT_NEAR(l.y, r.bottom() - 85, 0.01) << kPeople[i];
      EXPECT_LT(r.right(), app::W) << kPeople[i];
      EXPECT_LT(r.bottom(), app::H) << kPeople[i];
      if (i % std::size_t(rowLength) != 0) {
        EXPECT_NEAR(r.x, s.person(kPeople[i - 1]).contentBounds().right() + 35, 0.01) << kPeople[i];
        EXPECT_NEAR(r.y, s.person(kPeople[i - 1]).contentBounds().y, 0.01) << kPeople[i];
      } else {
        EXPECT_NEAR(r.x, first.x, 0.01) << kPeople[i];
      }
    }

    // During the narration a drag moves nothing and the hand stays.
    w.e.advance(500);
    const eng::Rect papaHome = s.person(kPeople[0]).contentBounds();
    s.dragTo(kPeople[0], s.slotCentre(1));
    EXPECT_NEAR(s.person(kPeople[0]).contentBounds().x, papaHome.x, 0.01);
    EXPECT_EQ(w.count("sound play " + sfx("do_drag.mp3")), 0u);
    EXPECT_TRUE(w.picture(asset("how_3_hand.png")).alive());

    w.e.advanceTo(kCard + w.len(english("do_drag_intro.mp3")));
    // Slots 3, 1, 4, 2 in the order of the drops: the result follows slot order.
    const std::array<int, 4> order = {3, 1, 4, 2};
    std::vector<eng::Ms> dropTimes;
    for (std::size_t i = 0; i < 4; ++i) {
      dropTimes.push_back(w.e.now());
      s.dragTo(kPeople[i], s.slotCentre(order[i]));
      EXPECT_TRUE(s.inSlot(kPeople[i], order[i])) << kPeople[i];
      EXPECT_EQ(w.at("sound play " + sfx("do_drag.mp3"), dropTimes.back()), dropTimes.back());
      EXPECT_EQ(w.at("sound play " + english(kPeople[i] + ".mp3")), dropTimes.back());
      if (i == 0) {
        EXPECT_FALSE(w.picture(asset("how_3_hand.png")).alive()) << "the first drag removes the hand";
      }
      if (i < 3) w.e.advance(s.nameLength(kPeople[i]));
    }
    const eng::Ms fourth = dropTimes.back();
    // Dragging is over at once: a fifth person stays home, without a sound.
    w.e.advance(s.nameLength(kPeople[3]) < kResultDelay ? s.nameLength(kPeople[3]) : kResultDelay - 1);
    const eng::Rect fifthHome = s.person(kPeople[4]).contentBounds();
    s.dragTo(kPeople[4], s.slotCentre(1));
    EXPECT_NEAR(s.person(kPeople[4]).contentBounds().x, fifthHome.x, 0.01);
    EXPECT_EQ(w.count("sound play " + english(kPeople[4] + ".mp3")), 0u);

    w.e.advanceTo(fourth + kResultDelay);
    const eng::Ms shown = fourth + kResultDelay;
    EXPECT_EQ(w.at("sound stop-all", fourth), shown);
    EXPECT_EQ(w.at("sound play " + english("do_drag_title.mp3")), shown);
    EXPECT_EQ(w.current(), "dodrag");
    EXPECT_EQ(w.count("scene hide"), 1u) << "only the title card was hidden: the scene lives on";
    EXPECT_FALSE(w.picture(asset("do_drag_text.png")).alive()) << "the selection screen is gone";

    // Slot i's person at place i: slot 1 holds mummy, 2 sister, 3 papa, 4 aunty.
    const std::array<std::string, 4> bySlot = {kPeople[1], kPeople[3], kPeople[0], kPeople[2]};
    for (std::size_t i = 0; i < 4; ++i) {
      const eng::Node chosen = w.picture(asset(bySlot[i] + ".png"));
      ASSERT_TRUE(chosen.alive()) << bySlot[i];
      EXPECT_NEAR(chosen.x(), layout.places[i].x, 0.01) << bySlot[i];
      EXPECT_NEAR(chosen.y(), layout.places[i].y, 0.01) << bySlot[i];
      const eng::Rect label = w.picture(asset(bySlot[i] + "_label.png")).contentBounds();
      EXPECT_NEAR(label.x + label.width / 2, chosen.x(), 0.01);
      EXPECT_NEAR(label.y, chosen.y() - 20, 0.01);
    }
    for (std::size_t i = 4; i < kPeople.size(); ++i) EXPECT_FALSE(w.picture(asset(kPeople[i] + ".png")).alive());

    // The guard loop: one guard at a time, the hit sound at the end of each run.
    const eng::Ms cycle = kGuardRun + kGuardPause;
    w.e.advanceTo(shown + kGuardRun / 2);
    auto visibleGuards = [&] {
      int n = 0;
      for (const eng::Sprite& g : w.sprites("do_drag_pemko")) n += dotest::shown(g) ? 1 : 0;
      return n;
    };
    EXPECT_EQ(visibleGuards(), 1);
    w.e.advanceTo(shown + kGuardRun + kGuardPause / 2);
    EXPECT_EQ(visibleGuards(), 0);
    w.e.advanceTo(shown + 4 * cycle);
    const std::vector<eng::Ms> hits = w.times("sound play " + sfx("do_drag_hit.mp3"));
    ASSERT_EQ(hits.size(), 4u);
    for (std::size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i], shown + eng::Ms(i) * cycle + kGuardRun);
    EXPECT_EQ(visibleGuards(), 1);
    EXPECT_EQ(w.count("error"), 0u);
  }
}

// The slot rules, each case a few drops on the large tablet.
TEST(DoDragSlots, RulesOfTheDrop) {
  enum class To { slotCentre, leftEdge, overlap, nowhere };
  struct Drop {
    int person;  // index into kPeople
    To to;
    int slot;        // for the slot targets
    float outside;   // leftEdge: this far left of the slot picture
  };
  struct Expect {
    int person;
    int slot;  // 0: at home
  };
  struct Case {
    const char* name;
    std::vector<Drop> drops;
    std::vector<Expect> expect;
  };
  const Case cases[] = {
      {"within 20 of the picture lands", {{0, To::leftEdge, 1, 20}}, {{0, 1}}},
      {"beyond 20 goes home", {{0, To::leftEdge, 1, 21}}, {{0, 0}}},
      {"nowhere goes home", {{0, To::nowhere, 0, 0}}, {{0, 0}}},
      {"an occupied slot sends the second home", {{0, To::slotCentre, 1, 0}, {1, To::slotCentre, 1, 0}}, {{0, 1}, {1, 0}}},
      {"its own slot frees it",
       {{0, To::slotCentre, 1, 0}, {0, To::slotCentre, 1, 0}, {1, To::slotCentre, 1, 0}},
       {{0, 0}, {1, 1}}},
      {"slot to slot frees the first",
       {{0, To::slotCentre, 1, 0}, {0, To::slotCentre, 4, 0}, {1, To::slotCentre, 1, 0}},
       {{0, 4}, {1, 1}}},
      {"a slot left for nowhere is free", {{0, To::slotCentre, 2, 0}, {0, To::nowhere, 0, 0}, {1, To::slotCentre, 2, 0}},
       {{0, 0}, {1, 2}}},
      {"where two free slots take the point the lower wins, then the other",
       {{0, To::overlap, 0, 0}, {1, To::overlap, 0, 0}},
       {{0, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoWorld w;
    Selection s{w};
    openSelection(w);
    std::vector<eng::Rect> homes;
    for (const std::string& id : kPeople) homes.push_back(s.person(id).contentBounds());
    // Slots 1 and 2 are close enough for their widened bounds to overlap.
    const eng::Rect one = s.slot(1).contentBounds(), two = s.slot(2).contentBounds();
    const eng::Point overlap{(one.right() + 20 + two.x - 20) / 2, s.slotCentre(1).y};
    ASSERT_LT(two.x - 20, one.right() + 20);

    for (const Drop& d : c.drops) {
      eng::Point to{app::W - 5, app::H - 5};
      if (d.to == To::slotCentre) to = s.slotCentre(d.slot);
      if (d.to == To::leftEdge) to = {s.slot(d.slot).contentBounds().x - d.outside, s.slotCentre(d.slot).y};
      if (d.to == To::overlap) to = overlap;
      const eng::Ms t = w.e.now();
      s.dropAndWait(kPeople[std::size_t(d.person)], to);
      // Every drop, in a slot or not, plays the drop sound and the name.
      EXPECT_EQ(w.at("sound play " + sfx("do_drag.mp3"), t), t);
      EXPECT_EQ(w.at("sound play " + english(kPeople[std::size_t(d.person)] + ".mp3"), t), t);
    }
    for (const Expect& x : c.expect) {
      const std::string& id = kPeople[std::size_t(x.person)];
      if (x.slot) {
        EXPECT_TRUE(s.inSlot(id, x.slot)) << id;
        continue;
      }
      const eng::Rect r = s.person(id).contentBounds();
      EXPECT_NEAR(r.x, homes[std::size_t(x.person)].x, 0.01) << id;
      EXPECT_NEAR(r.y, homes[std::size_t(x.person)].y, 0.01) << id;
      // Sent home beneath every label, so that its own label shows over it.
      for (const std::string& other : kPeople) EXPECT_LT(w.indexOf(s.person(id)), w.indexOf(s.label(other))) << other;
    }
    EXPECT_EQ(w.count("error"), 0u);
  }
}

// A drop holds the next drag back until the person's name has been spoken; a touch that began while
// dragging was held back moves nothing, even once it opens.
TEST(DoDragSlots, NameSoundsAndTheNarrationHoldDragsBack) {
  DoWorld w;
  Selection s{w};
  const eng::Ms open = openSelection(w);
  s.dragTo(kPeople[0], s.slotCentre(1));
  w.e.advance(s.nameLength(kPeople[0]) - 1);
  const eng::Rect mummy = s.person(kPeople[1]).contentBounds();
  s.dragTo(kPeople[1], s.slotCentre(2));
  EXPECT_NEAR(s.person(kPeople[1]).contentBounds().x, mummy.x, 0.01);
  EXPECT_EQ(w.countSince("sound play " + sfx("do_drag.mp3"), open), 1u);

  // Began while held back, moved and lifted after the name ended.
  const eng::Point from = s.centre(kPeople[1]);
  w.e.input().pointerDown(from.x, from.y);
  w.e.advance(1);
  w.e.input().pointerMove(s.slotCentre(2).x, s.slotCentre(2).y);
  w.e.input().pointerUp(s.slotCentre(2).x, s.slotCentre(2).y);
  EXPECT_NEAR(s.person(kPeople[1]).contentBounds().x, mummy.x, 0.01);
  EXPECT_EQ(w.countSince("sound play " + sfx("do_drag.mp3"), open), 1u);

  // A fresh touch goes ahead.
  s.dragTo(kPeople[1], s.slotCentre(2));
  EXPECT_TRUE(s.inSlot(kPeople[1], 2));
}

// Next and home leave after their click and write nothing; the first of the three buttons wins.
TEST(DoDragResult, NextAndHomeLeaveAfterTheirClick) {
  struct Exit {
    const char* name;
    bool next;
    const char* target;
  };
  for (const Exit& x : {Exit{"next", true, "quizIntro"}, Exit{"home", false, "menu"}}) {
    SCOPED_TRACE(x.name);
    DoWorld w;
    openSelection(w);
    const eng::Ms shown = fillSlots(w, {1, 2, 3, 4}) + kResultDelay;
    w.e.advanceTo(shown + 700);  // the narration still runs
    ASSERT_LT(w.e.now(), shown + w.len(english("do_drag_title.mp3")));
    const std::vector<eng::Sprite> arrows = w.sprites("nextanim");
    ASSERT_EQ(arrows.size(), 1u);
    const eng::Point next = centreOf(apptest::drawnOnScreen(arrows[0]));
    const eng::Point home{50, 50};
    const eng::Point save = centreOf(w.picture(asset("do_drag_savebtn.png")).contentBounds());

    const eng::Ms tapAt = w.e.now();
    w.tap(x.next ? next : home);
    EXPECT_EQ(w.at("sound play " + sfx("click.mp3"), tapAt), tapAt);
    w.e.advance(w.len(sfx("click.mp3")) / 2);
    for (const eng::Point& p : {next, home, save}) w.tap(p);
    EXPECT_EQ(w.countSince("sound play " + sfx("click.mp3"), tapAt), 1u);
    EXPECT_EQ(w.current(), "dodrag");
    EXPECT_EQ(w.at("sound stop-all", tapAt), -1) << "the narration goes on under the click";

    const eng::Ms leaves = tapAt + w.len(sfx("click.mp3"));
    w.e.advanceTo(leaves + 1500);
    EXPECT_EQ(w.at("sound stop-all", tapAt), leaves);
    EXPECT_EQ(w.at(std::string("scene show ") + x.target), leaves);
    EXPECT_EQ(w.count("scene show " + std::string(x.target)), 1u);
    EXPECT_EQ(w.count("file write"), 0u);
    EXPECT_FALSE(fs::exists(fs::path(w.documents()) / "photo.png"));
    EXPECT_EQ(w.countSince("sound play " + sfx("do_drag_hit.mp3"), leaves + 1), 0u) << "the guard loop ended";
    EXPECT_EQ(w.count("error"), 0u);
  }
}

// A narration or name sound that cannot be played counts as ended: the screen has no other way on.
TEST(DoDragBadInput, SoundsThatCannotPlayCountAsEnded) {
  test::ResourcesCopy resources({{"sounds/english/do_drag_intro.mp3", std::nullopt},
                                 {"sounds/english/" + kPeople[0] + ".mp3", std::nullopt}});
  DoWorld w(apptest::devices()[0], resources.path());
  Selection s{w};
  w.go("dodragIntro");
  w.e.advanceTo(kCard + 1);
  EXPECT_EQ(w.current(), "dodrag");
  s.dragTo(kPeople[0], s.slotCentre(1));
  EXPECT_TRUE(s.inSlot(kPeople[0], 1));
  w.e.advance(1);
  s.dragTo(kPeople[1], s.slotCentre(2));
  EXPECT_TRUE(s.inSlot(kPeople[1], 2));
  std::size_t named = 0;
  for (const std::string& l : test::traceOf(w.e, "error"))
    named += l.find("do_drag_intro.mp3") != std::string::npos || l.find(kPeople[0] + ".mp3") != std::string::npos;
  EXPECT_EQ(named, 2u) << ::testing::PrintToString(test::traceOf(w.e, "error"));
}

namespace {

// A visit that reaches the result screen with the first four people in slots 1 to 4. Returns when
// the screen was built.
eng::Ms toResult(DoWorld& w) {
  const eng::Ms from = w.e.now();
  w.go("dodragIntro");
  w.e.advanceTo(from + kCard + w.len(english("do_drag_intro.mp3")));
  const eng::Ms shown = fillSlots(w, {1, 2, 3, 4}) + kResultDelay;
  w.e.advanceTo(shown);
  return shown;
}

eng::Point saveButton(DoWorld& w) { return centreOf(w.picture(asset("do_drag_savebtn.png")).contentBounds()); }

}  // namespace

// Save during a guard's run: no click, the guard and the buttons left out of the picture, one
// photo-library copy, "photo.png" of the content area, and the quiz's title card at once.
TEST(DoDragSave, SaveWritesThePictureWithoutButtonsOrGuardsAndGoesOnAtOnce) {
  for (const apptest::Device& device : {apptest::devices()[0], apptest::devices()[5]}) {
    SCOPED_TRACE(app::deviceClassName(device.cls));
    DoWorld w(device);
    const eng::Ms shown = toResult(w);
    w.e.advanceTo(shown + 600);  // the first guard is half way through its run
    const std::vector<eng::Sprite> guards = w.sprites("do_drag_pemko");
    ASSERT_EQ(guards.size(), 1u);
    const eng::Point guard = centreOf(apptest::drawnOnScreen(guards[0]));
    const eng::Point next = centreOf(apptest::drawnOnScreen(w.sprites("nextanim").at(0)));
    const eng::Point save = saveButton(w);
    const eng::Point person = w.picture(asset(kPeople[0] + ".png")).localToContent({10, 10});
    const eng::Point home{50, 50};
    // What the screen shows just before the tap.
    const dotest::Pixels before = dotest::Pixels::ofImage(w.e.capture({0, 0, app::W, app::H}));
    ASSERT_FALSE(before.empty());

    const eng::Ms tapAt = w.e.now();
    w.tap(save);
    w.tap(save);  // a second quick tap does nothing
    w.e.advance(1);
    EXPECT_EQ(w.at("scene show quizIntro"), tapAt);
    EXPECT_EQ(w.count("scene show quizIntro"), 1u);
    EXPECT_EQ(w.countSince("sound play " + sfx("click.mp3"), shown), 0u);
    EXPECT_EQ(test::traceOf(w.e, "photo-library"), (std::vector<std::string>{std::to_string(tapAt) +
                                                                             " photo-library add photo-0001.png"}));
    EXPECT_EQ(test::traceOf(w.e, "file write"),
              (std::vector<std::string>{std::to_string(tapAt) + " file write photo.png"}));

    const dotest::Pixels photo = dotest::Pixels::ofFile(w.documents() + "/photo.png");
    ASSERT_FALSE(photo.empty());
    EXPECT_NEAR(photo.width / before.density, app::W, 1);
    EXPECT_NEAR(photo.height / before.density, app::H, 1);
    dotest::Pixels saved = photo;
    saved.density = before.density;
    EXPECT_EQ(saved.at(person), before.at(person)) << "the chosen people are in it";
    for (const eng::Point& p : {guard, next, save, home})
      EXPECT_NE(saved.at(p), before.at(p)) << "no button and no guard at " << p.x << "," << p.y;
    const dotest::Pixels copy = dotest::Pixels::ofFile(w.documents() + "/photo-library/photo-0001.png");
    EXPECT_EQ(copy.rgba, photo.rgba);
    EXPECT_EQ(w.count("error"), 0u);
  }
}

// A second visit's save replaces "photo.png" and adds a second copy; a save during the pause
// between two guards starts no further run.
TEST(DoDragSave, ASecondVisitReplacesThePhoto) {
  DoWorld w;
  const eng::Ms first = toResult(w);
  w.e.advanceTo(first + kGuardRun + kGuardPause / 2);
  w.tap(saveButton(w));
  w.e.advance(1);
  const auto firstBytes = fs::file_size(fs::path(w.documents()) / "photo.png");
  EXPECT_GT(firstBytes, 0u);
  w.e.advance(kGuardPause + kGuardRun);
  EXPECT_EQ(w.count("sound play " + sfx("do_drag_hit.mp3")), 1u);

  toResult(w);
  w.tap(saveButton(w));
  w.e.advance(1);
  EXPECT_EQ(w.count("file write photo.png"), 2u);
  EXPECT_EQ(w.count("photo-library add"), 2u);
  EXPECT_TRUE(fs::exists(fs::path(w.documents()) / "photo-library" / "photo-0002.png"));
  EXPECT_EQ(w.count("scene show quizIntro"), 2u);
}

// A "photo.png" that cannot be written keeps the old picture, says so in one line, and the road
// still goes on to the quiz's title card.
TEST(DoDragSave, AFailedWriteKeepsTheOldPhoto) {
  DoWorld w;
  const fs::path docs = w.documents();
  { std::ofstream(docs / "photo.png", std::ios::binary) << "the old picture"; }
  toResult(w);
  const eng::Ms tapAt = w.e.now();
  {
    dotest::BlockedWrite blocked(w.documents(), "photo.png");
    w.tap(saveButton(w));
    w.e.advance(1);
  }
  EXPECT_EQ(test::readFile(w.documents() + "/photo.png"), "the old picture");
  EXPECT_TRUE(test::traceOf(w.e, "error").empty());
  const std::vector<std::string> lines = test::traceOf(w.e, "console cannot write");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("photo.png"), std::string::npos);
  EXPECT_EQ(w.at("scene show quizIntro"), tapAt);
}
