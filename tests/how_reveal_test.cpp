// The How section's three reveal lessons in virtual time: the steps of howFive, the two covers of
// howFour and the three columns of howSix, their narrations gating each step, the hint hand, the
// replays and the guards against early, repeated and leaving taps.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "how_harness.h"

using howtest::english;
using howtest::HowRun;
using howtest::sfx;

namespace {

const apptest::Device& device(app::DeviceClass c) { return apptest::devices()[app::classIndex(c)]; }

// The sounds that started at exactly this moment.
std::multiset<std::string> startedAt(HowRun& r, eng::Ms t) {
  std::multiset<std::string> out;
  for (const auto& l : r.e.trace().lines())
    if (l.time == t && l.text.rfind("sound play ", 0) == 0) out.insert(l.text.substr(11));
  return out;
}

eng::Ms len(HowRun& r, const std::string& narration) { return r.len(english(narration)); }

}  // namespace

// ---- howFive ----------------------------------------------------------------------------------

// The three steps opened in order, the second by the hand and the third by its cover: each step
// hides its cover and the hand and plays its action with its narration; the hand moves on when the
// narration ends; the third step shows the buttons at once and its action rests where it stopped.
TEST(HowFive, StepsInOrderTheHandMovesOnAndTheThirdStepShowsTheButtons) {
  for (app::DeviceClass cls : {app::DeviceClass::ipad, app::DeviceClass::otherUpTo860}) {
    SCOPED_TRACE(app::deviceClassName(cls));
    HowRun r(device(cls));
    r.go("howFive");
    const float offset = cls == app::DeviceClass::ipad ? 325 : 305;
    EXPECT_EQ(r.count("sound play"), 0u);
    eng::Sprite hand = r.sprite("how_5_hand");
    eng::Sprite no = r.sprite("how_5_noanim");
    eng::Sprite go = r.sprite("how_5_goanim");
    eng::Sprite tell = r.sprite("how_5_tellanim");
    EXPECT_FLOAT_EQ(hand.x(), app::centerX - offset);
    EXPECT_FLOAT_EQ(no.y(), app::centerY - 40);
    EXPECT_FLOAT_EQ(no.x(), app::centerX + (cls == app::DeviceClass::ipad ? 0 : -100));
    EXPECT_FLOAT_EQ(tell.x(), app::centerX + (cls == app::DeviceClass::ipad ? 0 : 70));
    EXPECT_FLOAT_EQ(go.xScale(), cls == app::DeviceClass::ipad ? 1 : 0.65f);
    EXPECT_FALSE(no.playing());

    // Step 1 opens on the first tap; no narration comes first.
    eng::Picture cover1 = r.picture("how_5_stp1.png");
    const eng::Ms t1 = r.e.now();
    r.tap(cover1);
    EXPECT_FALSE(cover1.visible());
    EXPECT_FALSE(hand.visible());
    EXPECT_TRUE(no.playing());
    EXPECT_EQ(r.playAt(english("how_5_no.mp3")), t1);
    r.e.advanceTo(t1 + len(r, "how_5_no.mp3"));
    EXPECT_FALSE(no.playing());
    EXPECT_EQ(no.frame(), 1);
    EXPECT_TRUE(hand.visible());
    EXPECT_FLOAT_EQ(hand.x(), app::centerX);

    // Step 2 by a tap on the hand.
    const eng::Ms t2 = r.e.now();
    r.tap(hand);
    EXPECT_EQ(r.playAt(english("how_5_run.mp3"), t2), t2);
    EXPECT_FALSE(r.picture("how_5_stp2.png").visible());
    EXPECT_FALSE(r.next().visible());
    r.e.advanceTo(t2 + len(r, "how_5_run.mp3"));
    EXPECT_EQ(go.frame(), 1);
    EXPECT_FLOAT_EQ(hand.x(), app::centerX + offset);

    // Step 3 by its cover: the buttons first, then the narration.
    const eng::Ms t3 = r.e.now();
    r.tap(r.picture("how_5_stp3.png"));
    EXPECT_TRUE(r.next().visible());
    EXPECT_TRUE(r.back().visible());
    EXPECT_TRUE(r.home().visible());
    EXPECT_FALSE(hand.visible());
    EXPECT_EQ(r.playAt(english("how_5_tell.mp3"), t3), t3);
    r.e.advanceTo(t3 + len(r, "how_5_tell.mp3"));
    EXPECT_FALSE(tell.playing());
    const int rested = tell.frame();
    EXPECT_NE(rested, 1) << "the last action rests where its narration ended";
    EXPECT_FALSE(hand.visible());

    // Its replay goes on from there and ends on the first frame.
    const eng::Ms t4 = r.e.now();
    r.tap(howtest::HowRun::centre(tell));
    EXPECT_EQ(r.playAt(english("how_5_tell.mp3"), t4), t4);
    EXPECT_TRUE(tell.playing());
    EXPECT_EQ(tell.frame(), rested);
    r.e.advanceTo(t4 + len(r, "how_5_tell.mp3"));
    EXPECT_EQ(tell.frame(), 1);
    EXPECT_FALSE(tell.playing());
  }
}

// ---- howFour ----------------------------------------------------------------------------------

// The two covers' timeline: the left cover is due after the title narration, its caption slides
// under the title in 2000 ms and its narration starts 1000 ms after the tap; then the hand stands
// over the right cover, which does the same, and its narration's end shows the arrows.
TEST(HowFour, CoversInTurnCaptionsSlideAndNarrationsFollowTheTaps) {
  for (app::DeviceClass cls : {app::DeviceClass::ipad, app::DeviceClass::otherUpTo860}) {
    SCOPED_TRACE(app::deviceClassName(cls));
    HowRun r(device(cls));
    r.go("howFour");
    const eng::Ms shown = r.e.now();
    EXPECT_EQ(r.playAt(english("how_4_title.mp3")), shown);
    std::vector<eng::Box> covers = r.boxes();
    ASSERT_EQ(covers.size(), 2u);
    const float share = 0.435f;  // the left cover's share of W on both classes
    EXPECT_FLOAT_EQ(covers[0].width(), share * app::W);
    EXPECT_FLOAT_EQ(covers[1].height(), (cls == app::DeviceClass::ipad ? 0.8f : 0.75f) * app::H);
    EXPECT_FLOAT_EQ(covers[1].contentBounds().right(), app::W);
    EXPECT_FLOAT_EQ(covers[0].contentBounds().bottom(), app::H);
    eng::Sprite hand = r.sprite("how_5_hand");
    EXPECT_FLOAT_EQ(hand.x(), share * app::W / 2);
    EXPECT_TRUE(hand.playing());
    const bool narrow = cls == app::DeviceClass::otherUpTo860;
    EXPECT_FLOAT_EQ(r.sprite("how_4_bathanim").x(), app::centerX - (narrow ? 100 : 0));
    EXPECT_FLOAT_EQ(r.sprite("how_4_bub").x(), app::centerX - (narrow ? 100 : 0));
    EXPECT_FLOAT_EQ(r.sprite("how_4_doctoranim").x(), app::centerX + (narrow ? 50 : 0));

    // During the title narration the left cover does nothing.
    r.e.advance(300);
    r.tap(covers[0]);
    EXPECT_TRUE(covers[0].visible());
    r.e.advanceTo(shown + len(r, "how_4_title.mp3"));

    eng::Picture caption = r.picture("how_4_parentstext.png");
    eng::Picture title = r.picture("how_4_titile.png");
    const eng::Ms t1 = r.e.now();
    r.tap(covers[0]);
    r.tap(covers[0]);  // twice: lifted once, one narration
    EXPECT_FALSE(covers[0].visible());
    EXPECT_FALSE(hand.visible());
    r.e.advanceTo(t1 + 1000);
    EXPECT_EQ(r.playAt(english("how_4_parents.mp3"), t1), t1 + 1000);
    // The right cover is not due yet, and nothing beneath it reacts.
    r.tap(covers[1]);
    EXPECT_TRUE(covers[1].visible());
    EXPECT_FALSE(r.sprite("how_4_doctoranim").playing());
    r.e.advanceTo(t1 + 2000);
    EXPECT_FLOAT_EQ(caption.contentBounds().y, title.contentBounds().bottom());
    EXPECT_FLOAT_EQ(caption.x(), 125);
    r.e.advanceTo(t1 + 1000 + len(r, "how_4_parents.mp3"));
    EXPECT_EQ(r.countFrom("sound play " + english("how_4_parents.mp3"), 0), 1u);
    EXPECT_TRUE(hand.visible());
    EXPECT_FLOAT_EQ(hand.x(), app::W - (1 - share) * app::W / 2);

    const eng::Ms t2 = r.e.now();
    r.tap(covers[1]);
    EXPECT_FALSE(covers[1].visible());
    EXPECT_FALSE(hand.visible());
    r.e.advanceTo(t2 + 1000 + len(r, "how_4_doctors.mp3") - 1);
    EXPECT_EQ(r.playAt(english("how_4_doctors.mp3"), t2), t2 + 1000);
    EXPECT_FALSE(r.next().visible());
    r.e.advance(1);
    EXPECT_TRUE(r.next().visible());
    EXPECT_TRUE(r.back().visible());
    EXPECT_FLOAT_EQ(r.picture("how_4_doctortext.png").contentBounds().y, title.contentBounds().bottom());
    EXPECT_FALSE(hand.visible());
  }
}

// The bath, once uncovered, plays its three passes and shows the bubbles, which hide themselves at
// the end of their third pass; a later tap plays both again. Covered, a tap reaches neither.
TEST(HowFour, BathAndBubblesPlayWhenTappedOnceUncovered) {
  HowRun r;
  r.go("howFour");
  eng::Sprite bath = r.sprite("how_4_bathanim");
  eng::Sprite bubble = r.sprite("how_4_bub");
  const eng::Point bathAt = howtest::HowRun::centre(bath);
  r.e.advance(len(r, "how_4_title.mp3") + 10);
  r.tap(bathAt);  // lands on the left cover, which lifts; the bath does not play yet
  EXPECT_FALSE(bath.playing());
  EXPECT_FALSE(bubble.visible());
  r.e.advance(100);
  const eng::Ms t = r.e.now();
  r.tap(bathAt);
  EXPECT_TRUE(bath.playing());
  EXPECT_TRUE(bubble.visible());
  EXPECT_TRUE(bubble.playing());
  EXPECT_EQ(r.countFrom("sound play", t), 0u);
  r.e.advance(500);
  r.tap(bathAt);  // during the run: not restarted
  EXPECT_TRUE(bath.playing());
  r.e.advanceTo(t + 3 * 1578 + 1);
  EXPECT_TRUE(bath.ended());
  EXPECT_TRUE(bubble.visible());
  r.e.advanceTo(t + 3 * 2916 + 1);
  EXPECT_FALSE(bubble.visible());
  r.tap(bathAt);
  EXPECT_TRUE(bath.playing());
  EXPECT_TRUE(bubble.visible());
  EXPECT_EQ(bath.frame(), 1);
}

// ---- howSix -----------------------------------------------------------------------------------

// A step: the cover lets the column show through, the dot and hand go, the bubble pops up, the title
// slides in from 1000 to 2000 ms and the narration starts at 2000 ms; its end removes the bubble and
// moves the hand on. After the third step the buttons show and the covers still replay.
TEST(HowSix, StepsUncoverSlideTheTitlePlayTheNarrationAndMoveTheHand) {
  for (app::DeviceClass cls : {app::DeviceClass::ipad, app::DeviceClass::otherUpTo860}) {
    SCOPED_TRACE(app::deviceClassName(cls));
    HowRun r(device(cls));
    r.go("howSix");
    const float offset = cls == app::DeviceClass::ipad ? 325 : 305;
    EXPECT_EQ(r.count("sound play"), 0u);
    std::vector<eng::Box> covers = r.boxes();
    ASSERT_EQ(covers.size(), 3u);
    EXPECT_FLOAT_EQ(covers[1].x(), cls == app::DeviceClass::ipad ? 340 : 320);
    std::vector<eng::Picture> dots = r.pictures("how_6_dot_new.png");
    std::vector<eng::Sprite> speech = r.sprites("how_6_speech");
    ASSERT_EQ(speech.size(), 3u);
    EXPECT_FLOAT_EQ(speech[0].x(), cls == app::DeviceClass::ipad ? 200 : 190);
    eng::Sprite hand = r.sprite("how_5_hand");
    const char* narrations[] = {"how_6_directly.mp3", "how_6_friends.mp3", "how_6_phone.mp3"};
    const char* titles[] = {"how_6_t0001.png", "how_6_t0002.png", "how_6_t0003.png"};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_FLOAT_EQ(hand.x(), app::centerX + (k - 1) * offset);
      EXPECT_TRUE(hand.visible());
      const eng::Ms t = r.e.now();
      r.tap(k == 1 ? eng::Node(hand) : eng::Node(dots[k]));
      EXPECT_FLOAT_EQ(covers[k].alpha(), 0.01f);
      EXPECT_FALSE(dots[k].visible());
      EXPECT_FALSE(hand.visible());
      EXPECT_TRUE(speech[k].playing());
      eng::Picture title = r.picture(titles[k]);
      r.e.advanceTo(t + 1000);
      EXPECT_FLOAT_EQ(title.y(), -400);
      r.e.advanceTo(t + 2000);
      EXPECT_FLOAT_EQ(title.y(), 100);
      EXPECT_EQ(r.playAt(english(narrations[k]), t), t + 2000);
      r.e.advanceTo(t + 2000 + len(r, narrations[k]) - 1);
      EXPECT_FALSE(hand.visible());
      EXPECT_FALSE(r.next().visible());
      r.e.advance(1);
      EXPECT_EQ(speech[k].frame(), 1);
      EXPECT_FALSE(speech[k].playing());
    }
    EXPECT_FALSE(hand.visible());
    EXPECT_TRUE(r.next().visible());
    EXPECT_TRUE(r.back().visible());
    EXPECT_TRUE(r.home().visible());
    const eng::Ms t = r.e.now();
    r.tap(covers[2]);
    EXPECT_EQ(r.playAt(english("how_6_phone.mp3"), t), t);
  }
}

// A replay plays the bubble and the narration at once; a narration shorter than the bubble's pass
// resets it before the pass ends, a longer one leaves the resting bubble up until it ends.
TEST(HowSix, ReplaysAndTheBubbleAgainstTheNarrationsLength) {
  HowRun r;
  r.go("howSix");
  std::vector<eng::Box> covers = r.boxes();
  std::vector<eng::Sprite> speech = r.sprites("how_6_speech");
  ASSERT_LT(len(r, "how_6_directly.mp3"), 1625);
  ASSERT_GT(len(r, "how_6_friends.mp3"), 1625);
  const eng::Ms t = r.e.now();
  r.tap(eng::Point{covers[1].contentBounds().x + 20, 40});
  EXPECT_EQ(r.playAt(english("how_6_friends.mp3"), t), t);
  r.e.advanceTo(t + 1625 + 1);
  EXPECT_TRUE(speech[1].ended());
  EXPECT_EQ(speech[1].frame(), 39);
  r.e.advanceTo(t + len(r, "how_6_friends.mp3"));
  EXPECT_EQ(speech[1].frame(), 1);

  const eng::Ms u = r.e.now();
  r.tap(eng::Point{covers[0].contentBounds().x + 20, 40});
  EXPECT_EQ(r.playAt(english("how_6_directly.mp3"), u), u);
  r.e.advanceTo(u + len(r, "how_6_directly.mp3"));
  EXPECT_FALSE(speech[0].ended());
  EXPECT_EQ(speech[0].frame(), 1);
}

// ---- guards, as a table -----------------------------------------------------------------------

namespace {

struct Guard {
  const char* what;
  const char* scene;
  std::function<void(HowRun&)> before;  // brings the lesson to the moment of the tap
  std::function<void(HowRun&)> tap;
  std::multiset<std::string> starts;  // the sounds the tap starts at once
  std::function<bool(HowRun&)> check;  // what else holds after the tap (none: nothing to check)
};

void tapCover(HowRun& r, int k) { r.tap(r.boxes()[k]); }
eng::Point besideDot(HowRun& r, int k) { return {r.boxes()[k].contentBounds().x + 20, 40}; }

const std::vector<Guard>& guards() {
  static const std::vector<Guard> table = {
      {"howFour: the left cover during the title narration", "howFour", [](HowRun& r) { r.e.advance(200); },
       [](HowRun& r) { tapCover(r, 0); }, {}, [](HowRun& r) { return r.boxes()[0].visible(); }},
      {"howFour: the right cover before the left one's narration ended", "howFour",
       [](HowRun& r) {
         r.e.advance(len(r, "how_4_title.mp3"));
         tapCover(r, 0);
         r.e.advance(1500);
       },
       [](HowRun& r) { tapCover(r, 1); }, {},
       [](HowRun& r) { return r.boxes()[1].visible() && !r.sprite("how_4_doctoranim").playing(); }},
      {"howFour: the due cover tapped again", "howFour",
       [](HowRun& r) {
         r.e.advance(len(r, "how_4_title.mp3"));
         tapCover(r, 0);
       },
       [](HowRun& r) { r.tap(eng::Point{20, app::H - 20}); }, {},
       [](HowRun& r) {
         r.e.advance(1000 + len(r, "how_4_parents.mp3"));
         return r.count("sound play " + english("how_4_parents.mp3")) == 1;
       }},
      {"howFive: the second cover before its step replays the action beneath", "howFive", [](HowRun&) {},
       [](HowRun& r) { r.tap(r.picture("how_5_stp2.png")); }, {english("how_5_run.mp3")},
       [](HowRun& r) {
         // Until that narration ends the due step does not open.
         r.tap(r.picture("how_5_stp1.png"));
         return r.picture("how_5_stp1.png").visible() && r.picture("how_5_stp2.png").visible();
       }},
      {"howFive: the hand in step 1 passes the tap to the first cover", "howFive", [](HowRun&) {},
       [](HowRun& r) { r.tap(r.sprite("how_5_hand")); }, {english("how_5_no.mp3")},
       [](HowRun& r) { return !r.picture("how_5_stp1.png").visible(); }},
      {"howFive: a tap during a step's narration", "howFive",
       [](HowRun& r) { r.tap(r.picture("how_5_stp1.png")); },
       [](HowRun& r) {
         r.tap(r.picture("how_5_stp2.png"));
         r.tap(howtest::HowRun::centre(r.sprite("how_5_noanim")));
       },
       {}, {}},
      {"howFive: a replay during a replay", "howFive",
       [](HowRun& r) {
         r.tap(r.picture("how_5_stp1.png"));
         r.e.advance(len(r, "how_5_no.mp3"));
         r.tap(howtest::HowRun::centre(r.sprite("how_5_noanim")));  // replay
       },
       [](HowRun& r) {
         r.tap(r.sprite("how_5_hand"));
         r.tap(howtest::HowRun::centre(r.sprite("how_5_noanim")));
       },
       {}, [](HowRun& r) { return r.picture("how_5_stp2.png").visible(); }},
      {"howSix: the second cover before its step replays its narration", "howSix", [](HowRun&) {},
       [](HowRun& r) { r.tap(besideDot(r, 1)); }, {english("how_6_friends.mp3")},
       [](HowRun& r) {
         r.tap(r.pictures("how_6_dot_new.png")[0]);  // step 1 waits for the replay
         return r.pictures("how_6_dot_new.png")[0].visible() && r.boxes()[1].alpha() == 1;
       }},
      {"howSix: dot 2 before step 1 reaches the cover beneath", "howSix", [](HowRun&) {},
       [](HowRun& r) { r.tap(r.pictures("how_6_dot_new.png")[1]); }, {english("how_6_friends.mp3")},
       [](HowRun& r) { return r.pictures("how_6_dot_new.png")[1].visible(); }},
      {"howSix: a tap during a step", "howSix",
       [](HowRun& r) {
         r.tap(r.pictures("how_6_dot_new.png")[0]);
         r.e.advance(2500);
       },
       [](HowRun& r) {
         tapCover(r, 0);
         r.tap(besideDot(r, 2));
         r.tap(r.pictures("how_6_dot_new.png")[1]);
       },
       {}, {}},
      {"howSix: a replay during a replay", "howSix",
       [](HowRun& r) { r.tap(besideDot(r, 2)); },
       [](HowRun& r) {
         r.tap(besideDot(r, 1));
         r.tap(r.pictures("how_6_dot_new.png")[0]);
       },
       {}, {}},
  };
  return table;
}

}  // namespace

TEST(HowGuards, EarlyRepeatedAndConcurrentTapsDoNothing) {
  for (const Guard& g : guards()) {
    SCOPED_TRACE(g.what);
    HowRun r;
    r.go(g.scene);
    g.before(r);
    r.e.advance(50);
    const eng::Ms t = r.e.now();
    const std::size_t before = r.count("sound play");
    g.tap(r);
    EXPECT_EQ(startedAt(r, t), g.starts);
    EXPECT_EQ(r.count("sound play"), before + g.starts.size());
    if (g.check) {
      EXPECT_TRUE(g.check(r));
    }
  }
}

// Leaving during a narration, or between a tap and its delayed narration, stops it: nothing of the
// lesson plays after the switch.
TEST(HowGuards, HomeDuringANarrationOrBeforeADelayedOneLeavesNothingBehind) {
  struct Leave {
    const char* what;
    const char* scene;
    std::function<void(HowRun&)> before;
  };
  const Leave cases[] = {
      {"howFour, during the title", "howFour", [](HowRun& r) { r.e.advance(500); }},
      {"howFour, between the cover and its narration", "howFour",
       [](HowRun& r) {
         r.e.advance(len(r, "how_4_title.mp3"));
         tapCover(r, 0);
         r.e.advance(300);
       }},
      {"howFour, during the parents' narration", "howFour",
       [](HowRun& r) {
         r.e.advance(len(r, "how_4_title.mp3"));
         tapCover(r, 0);
         r.e.advance(1200);
       }},
      {"howFive, during the last narration", "howFive",
       [](HowRun& r) {
         r.tap(r.picture("how_5_stp1.png"));
         r.e.advance(len(r, "how_5_no.mp3"));
         r.tap(r.picture("how_5_stp2.png"));
         r.e.advance(len(r, "how_5_run.mp3"));
         r.tap(r.picture("how_5_stp3.png"));
         r.e.advance(200);
       }},
      {"howSix, during a replay", "howSix",
       [](HowRun& r) {
         const char* narrations[] = {"how_6_directly.mp3", "how_6_friends.mp3", "how_6_phone.mp3"};
         for (int k = 0; k < 3; ++k) {
           r.tap(r.pictures("how_6_dot_new.png")[k]);
           r.e.advance(2000 + len(r, narrations[k]));
         }
         r.tap(besideDot(r, 1));
         r.e.advance(100);
       }},
  };
  for (const Leave& c : cases) {
    SCOPED_TRACE(c.what);
    HowRun r;
    r.go(c.scene);
    c.before(r);
    const eng::Ms t = r.e.now();
    r.tap(r.home());
    r.e.advance(10000);
    EXPECT_EQ(r.arrival("menu", t), t + r.click());
    EXPECT_EQ(r.at("sound stop-all", t), t + r.click());
    EXPECT_EQ(r.countFrom("sound play", t + 1), 0u);
    EXPECT_EQ(r.countFrom("sound play", t), 1u);  // the click
    EXPECT_EQ(r.count("error"), 0u);
  }
}

// A narration that cannot be played counts as ended: no reveal and no step waits for it.
TEST(HowMissingNarration, CountsAsEndedSoNothingWaitsForIt) {
  test::ResourcesCopy resources(
      {{english("how_1_title.mp3"), std::nullopt}, {english("how_5_no.mp3"), std::nullopt},
       {english("how_4_parents.mp3"), std::nullopt}});
  {
    HowRun r(apptest::devices()[0], resources.path());
    r.go("howOne");
    r.e.advance(1);
    EXPECT_TRUE(r.next().visible());
    EXPECT_TRUE(r.home().visible());
    EXPECT_GE(r.count("error"), 1u);
  }
  {
    HowRun r(apptest::devices()[0], resources.path());
    r.go("howFive");
    r.tap(r.picture("how_5_stp1.png"));
    r.e.advance(1);
    EXPECT_FLOAT_EQ(r.sprite("how_5_hand").x(), app::centerX);
    r.tap(r.picture("how_5_stp2.png"));
    EXPECT_EQ(r.playAt(english("how_5_run.mp3")), r.e.now());
  }
  {
    HowRun r(apptest::devices()[0], resources.path());
    r.go("howFour");
    r.e.advance(len(r, "how_4_title.mp3"));
    r.tap(r.boxes()[0]);
    r.e.advance(1001);
    r.tap(r.boxes()[1]);
    EXPECT_FALSE(r.boxes()[1].visible());
  }
}
