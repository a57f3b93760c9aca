// The drag-and-match lesson howThree in virtual time: pictures dragged onto their places match
// while the finger is down, with the drop sound, the placed point and scale, the answer animation
// and the narration at their delays; wrong drops go home; reactions after the intro, one at a time;
// the closing page once; and pictures pushed about stay on the screen.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "how_harness.h"

using howtest::english;
using howtest::HowRun;
using howtest::sfx;

namespace {

const char* const kNames[] = {"lips", "chest", "pGirl", "pBoy"};
const char* const kPictures[] = {"how_3_lips.png", "how_3_chest.png", "how_3_pGirl.png", "how_3_pBoy.png"};
const char* const kWords[] = {"how_3_lipstext.png", "how_3_chesttext.png", "how_3_legtext.png", "how_3_bottomtext.png"};
const char* const kNarrations[] = {"how_3_lips.mp3", "how_3_chest.mp3", "how_3_pbtl.mp3", "how_3_bottom.mp3"};
const eng::Ms kNarrationDelay[] = {1000, 1000, 1000, 1300};

const std::string kDrop = "sound play " + sfx("do_drag.mp3");

eng::Box target(HowRun& r, int i) {
  for (eng::Box b : r.boxes())
    if (b.name() == kNames[i]) return b;
  return eng::Box();
}

// A finger put down at `from`, moved to `to` in steps of one frame, held there for `hold` ms and
// lifted unless told otherwise.
void drag(HowRun& r, eng::Point from, eng::Point to, eng::Ms hold = 100, bool lift = true, int steps = 20) {
  r.e.input().pointerDown(from.x, from.y);
  for (int i = 1; i <= steps; ++i) {
    r.e.advance(16);
    const float k = float(i) / float(steps);
    r.e.input().pointerMove(from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k);
  }
  r.e.advance(hold);
  if (lift) r.e.input().pointerUp(to.x, to.y);
}

// Drags item i from where it is towards the centre of its place, one frame a step, and stops at the
// first drop sound (the contact) with the finger still down; returns the contact's time (-1: none).
eng::Ms dragUntilContact(HowRun& r, int i) {
  const eng::Ms from = r.e.now();
  eng::Picture p = r.picture(kPictures[i]);
  const eng::Point a{p.x(), p.y()};
  const eng::Point b = HowRun::centre(target(r, i));
  r.e.input().pointerDown(a.x, a.y);
  for (int k = 1; k <= 40 && r.at(kDrop, from) < 0; ++k) {
    r.e.advance(16);
    const float f = std::min(1.0f, float(k) / 20.0f);
    r.e.input().pointerMove(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
  }
  return r.at(kDrop, from);
}

// The same, then the finger lifted 100 ms later.
eng::Ms dragHome(HowRun& r, int i) {
  const eng::Ms contact = dragUntilContact(r, i);
  r.e.advance(100);
  r.e.input().pointerUp(200, 700);
  return contact;
}

bool onScreen(eng::Point p) {
  return p.x >= app::centerX - app::BW / 2 - 1 && p.x <= app::centerX + app::BW / 2 + 1 &&
         p.y >= app::centerY - app::BH / 2 - 1 && p.y <= app::centerY + app::BH / 2 + 1;
}

}  // namespace

// Each picture dragged onto its own place matches while the finger is down: the drop sound at the
// contact, 50 ms later the picture at the placed point and scale with its answer animation from its
// first frame, the narration at its delay after that; lifting the finger then plays nothing and
// moves nothing; the word stays at the home slot. The fourth match brings the closing page and its
// narration with the check 1000 ms after it, and both arrows in front.
TEST(HowThree, EachPictureMatchesWhileTheFingerIsDownAndTheFourthClosesTheLesson) {
  for (app::DeviceClass cls : {app::DeviceClass::ipad, app::DeviceClass::otherOver960}) {
    SCOPED_TRACE(app::deviceClassName(cls));
    HowRun r(apptest::devices()[app::classIndex(cls)]);
    r.go("howThree");
    EXPECT_EQ(r.playAt(english("how_3_intro.mp3")), 0);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(kNames[i]);
      eng::Picture p = r.picture(kPictures[i]);
      const eng::Point home{p.x(), p.y()};
      const float scaleBefore = p.xScale();
      const std::size_t drops = r.count(kDrop);
      const eng::Ms contact = dragUntilContact(r, i);
      ASSERT_GE(contact, 0) << "no contact";
      EXPECT_EQ(r.count(kDrop), drops + 1);
      r.e.advanceTo(contact + 49);
      EXPECT_FLOAT_EQ(p.xScale(), scaleBefore);
      r.e.advanceTo(contact + 50);
      EXPECT_LT(p.xScale(), scaleBefore);
      const eng::Point placed{p.x(), p.y()};
      r.e.input().pointerUp(placed.x + 200, placed.y + 100);
      EXPECT_EQ(r.count(kDrop), drops + 1);
      EXPECT_FLOAT_EQ(p.x(), placed.x);
      eng::Sprite answer = r.sprite(i == 2 ? "how_3_answertwo" : "how_3_answerone");
      eng::Sprite other = r.sprite(i == 2 ? "how_3_answerone" : "how_3_answertwo");
      EXPECT_TRUE(answer.visible());
      EXPECT_TRUE(answer.playing());
      EXPECT_FALSE(other.visible());
      EXPECT_LE(answer.frame(), 2);
      EXPECT_TRUE(r.picture(kWords[i]).visible());
      EXPECT_FLOAT_EQ(r.picture(kWords[i]).x(), home.x);
      if (i < 3) {
        r.e.advance(2000);
        EXPECT_EQ(r.playAt(english(kNarrations[i]), contact), contact + 50 + kNarrationDelay[i]);
        EXPECT_EQ(r.count("console"), 0u);
      } else {
        r.e.advanceTo(contact + 50 + 1000);
        EXPECT_EQ(r.playAt(english("how_3_thisismy.mp3")), contact + 50 + 1000);
        EXPECT_EQ(r.at("console 4 ON HIT"), contact + 50 + 1000);
        r.e.advance(1000);
        EXPECT_EQ(r.playAt(english(kNarrations[i]), contact), contact + 50 + kNarrationDelay[i]);
      }
    }
    // The placed point and scale of the last item's class table.
    const bool over = cls == app::DeviceClass::otherOver960;
    eng::Picture lips = r.picture(kPictures[0]);
    EXPECT_FLOAT_EQ(lips.x(), over ? 155 : 166);
    EXPECT_FLOAT_EQ(lips.y(), 338);
    EXPECT_FLOAT_EQ(lips.xScale(), over ? 0.12f : 0.15f);
    EXPECT_FLOAT_EQ(target(r, 0).x(), 165);

    // The closing page covers the content area; the arrows lie above it and take taps.
    const std::vector<eng::Node> order = r.objects();
    auto indexOf = [&](const eng::Node& n) {
      for (std::size_t k = 0; k < order.size(); ++k)
        if (order[k] == n) return int(k);
      return -1;
    };
    eng::Picture page = r.picture("how_3_belong_page.png");
    ASSERT_TRUE(page);
    EXPECT_GT(indexOf(r.next()), indexOf(page));
    EXPECT_GT(indexOf(r.back()), indexOf(page));
    EXPECT_TRUE(r.next().visible());
    EXPECT_EQ(r.pictures("background.jpg").back().width(), app::W);
    EXPECT_EQ(r.count("sound play " + english("how_3_thisismy.mp3")), 1u);
    // Beneath the page nothing reacts.
    r.tap(HowRun::centre(target(r, 1)));
    EXPECT_EQ(r.count("sound play " + english("how_3_nogirl.mp3")), 0u);
    EXPECT_EQ(r.count("error"), 0u);
  }
}

// A picture dropped on another item's place goes home with the drop sound and is not counted; a
// picture brought to x 1100 or beyond hides its word, which shows again below 1100.
TEST(HowThree, AWrongDropGoesHomeAndTheWordFollowsTheDrag) {
  HowRun r;
  r.go("howThree");
  eng::Picture lips = r.picture(kPictures[0]);
  eng::Picture word = r.picture(kWords[0]);
  const eng::Point home{lips.x(), lips.y()};
  drag(r, home, HowRun::centre(target(r, 3)), 100, false);
  EXPECT_EQ(r.count(kDrop), 0u);
  EXPECT_TRUE(word.visible());
  r.e.input().pointerMove(1150, 300);
  EXPECT_FALSE(word.visible());
  r.e.input().pointerMove(900, 300);
  EXPECT_TRUE(word.visible());
  r.e.input().pointerMove(425, 520);
  r.e.advance(50);
  const eng::Ms up = r.e.now();
  r.e.input().pointerUp(425, 520);
  EXPECT_EQ(r.at(kDrop, up), up);
  EXPECT_FLOAT_EQ(lips.x(), home.x);
  EXPECT_FLOAT_EQ(lips.y(), home.y);
  EXPECT_FALSE(word.visible());
  r.e.advance(3000);
  EXPECT_EQ(r.count(kDrop), 1u);
  EXPECT_EQ(r.count("sound play " + english("how_3_lips.mp3")), 0u);
  EXPECT_FALSE(r.sprite("how_3_answerone").playing());
}

// Taps on the places and the title do nothing during the intro; then one reaction at a time: the
// girl for lips, chest and pGirl, the boy for pBoy, the warning for the title; a place whose
// picture has matched still reacts.
TEST(HowThree, ReactionsAfterTheIntroOneAtATime) {
  HowRun r;
  r.go("howThree");
  eng::Sprite girl = r.sprite("how_3_girlnoanim");
  eng::Sprite boy = r.sprite("how_3_boynoanim");
  const eng::Point title = HowRun::centre(r.picture("how_3_title.png"));
  r.e.advance(200);
  r.tap(HowRun::centre(target(r, 1)));
  r.tap(title);
  EXPECT_EQ(r.count("sound play"), 1u);  // the intro only
  EXPECT_FALSE(girl.playing());

  // A match during the intro works.
  const eng::Ms contact = dragHome(r, 0);
  EXPECT_GE(contact, 0);
  r.e.advanceTo(r.len(english("how_3_intro.mp3")));

  struct Case {
    std::function<eng::Point()> where;
    const char* sound;
    eng::Sprite figure;
  };
  const Case cases[] = {{[&] { return HowRun::centre(target(r, 0)); }, "how_3_nogirl.mp3", girl},
                        {[&] { return HowRun::centre(target(r, 3)); }, "how_3_noboy.mp3", boy},
                        {[&] { return title; }, "how_3_donttouch.mp3", eng::Sprite()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound);
    r.e.advance(10);
    const eng::Ms t = r.e.now();
    r.tap(c.where());
    EXPECT_EQ(r.playAt(english(c.sound), t), t);
    if (c.figure) {
      EXPECT_TRUE(c.figure.playing());
      EXPECT_EQ(c.figure.frame(), 1);
    }
    // During the reaction no other reacts.
    r.e.advance(100);
    const std::size_t plays = r.count("sound play");
    r.tap(HowRun::centre(target(r, 2)));
    r.tap(title);
    EXPECT_EQ(r.count("sound play"), plays);
    r.e.advanceTo(t + r.len(english(c.sound)));
  }
}

// Quick matches: the first closing check that finds four matches (here the check of an earlier
// match, since the last ones come less than 1000 ms apart) builds the closing page, once.
TEST(HowThree, TheFirstCheckThatFindsFourMatchesClosesOnce) {
  HowRun r;
  r.go("howThree");
  std::vector<eng::Ms> contacts;
  for (int i = 0; i < 4; ++i) contacts.push_back(dragHome(r, i));
  ASSERT_LT(contacts[3] - contacts[2], 1000);
  eng::Ms expected = -1;
  for (eng::Ms c : contacts)
    if (expected < 0 && c + 50 + 1000 >= contacts[3] + 50) expected = c + 50 + 1000;
  ASSERT_LT(expected, contacts[3] + 50 + 1000);
  r.e.advance(3000);
  EXPECT_EQ(r.count("sound play " + english("how_3_thisismy.mp3")), 1u);
  EXPECT_EQ(r.at("console 4 ON HIT"), expected);
  EXPECT_EQ(r.playAt(english("how_3_thisismy.mp3")), expected);
  EXPECT_EQ(r.count("console"), 1u);
}

// A resting picture pushed by a dragged one slows down and stays on the visible screen; the hint
// hand fades at the first touch and still makes its three runs.
TEST(HowThree, PushedPicturesStayOnScreenAndTheHandFadesAtTheFirstTouch) {
  for (app::DeviceClass cls : {app::DeviceClass::ipad, app::DeviceClass::iphoneTall}) {
    SCOPED_TRACE(app::deviceClassName(cls));
    HowRun r(apptest::devices()[app::classIndex(cls)]);
    r.go("howThree");
    eng::Picture hand = r.picture("how_3_hand.png");
    eng::Picture chest = r.picture(kPictures[1]);
    // Sweep the chest fast down through the column and back up, pushing the others.
    drag(r, {chest.x(), chest.y()}, {chest.x() + 30, app::centerY + app::BH / 2 - 10}, 0, true, 8);
    drag(r, {chest.x(), chest.y()}, {chest.x() - 60, app::centerY - app::BH / 2 + 10}, 0, true, 8);
    EXPECT_FLOAT_EQ(hand.alpha(), 0.01f);
    r.e.advance(6000);
    for (int i : {0, 2, 3}) {
      eng::Picture p = r.picture(kPictures[i]);
      EXPECT_TRUE(onScreen({p.x(), p.y()})) << kNames[i] << " at " << p.x() << ", " << p.y();
      const eng::Point v = r.e.physics().linearVelocity(p);
      EXPECT_LT(std::hypot(v.x, v.y), 1.0f) << kNames[i];
    }
    EXPECT_FLOAT_EQ(hand.x(), app::centerX);
    EXPECT_FLOAT_EQ(hand.y(), app::centerY);

    // Pictures sent off hard (as a push leaves them) stop within a short distance, on the screen.
    const eng::Point shoves[] = {{600, 0}, {3000, 0}, {0, -3000}};
    for (int k = 0; k < 3; ++k) {
      eng::Picture p = r.picture(kPictures[k == 2 ? 0 : k + 2]);
      const eng::Point before{p.x(), p.y()};
      r.e.physics().setLinearVelocity(p, shoves[k].x, shoves[k].y);
      r.e.advance(3000);
      EXPECT_TRUE(onScreen({p.x(), p.y()})) << k << " at " << p.x() << ", " << p.y();
      const eng::Point v = r.e.physics().linearVelocity(p);
      EXPECT_LT(std::hypot(v.x, v.y), 1.0f) << k;
      if (k == 0) {
        EXPECT_LT(std::hypot(p.x() - before.x, p.y() - before.y), 200) << "a short distance";
      }
    }
  }
}
