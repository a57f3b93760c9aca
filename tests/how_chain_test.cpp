// The How section's chain in virtual time: every lesson's buttons hidden until its reveal and then
// leading where the chain says with one click, the narrated lessons' timelines, the intro cards, on
// two device classes whose tables differ. Expected times come from the sound lengths the audio
// layer reports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "how_harness.h"

using howtest::english;
using howtest::HowRun;
using howtest::sfx;

namespace {

const apptest::Device& ipad() { return apptest::devices()[app::classIndex(app::DeviceClass::ipad)]; }
const apptest::Device& narrow() { return apptest::devices()[app::classIndex(app::DeviceClass::otherUpTo860)]; }

float screenTop() { return app::centerY - app::BH / 2; }

// The chain's lessons with buttons: where each arrow leads and whether home takes taps from the
// start (the child gets the buttons shown by howtest::reveal).
struct LessonCase {
  const char* scene;
  const char* next;  // "" for none
  const char* back;
  enum Home { none, hidden, atOnce } home;
};

const std::vector<LessonCase>& lessons() {
  static const std::vector<LessonCase> cases = {
      {"howOne", "howTwo", "", LessonCase::hidden},
      {"howTwo", "howThree", "howOne", LessonCase::hidden},
      {"howThree", "howFour", "howTwo", LessonCase::none},
      {"howFour", "howFiveIntro", "howThree", LessonCase::atOnce},
      {"howFive", "howSixIntro", "howFour", LessonCase::hidden},
      {"howSix", "howSeven", "howFiveIntro", LessonCase::hidden},
      {"howSeven", "howEight", "howSixIntro", LessonCase::hidden},
      {"howEight", "", "howSeven", LessonCase::atOnce},
  };
  return cases;
}

struct Exit {
  const char* name;
  std::function<eng::Node(HowRun&)> button;
  std::function<const char*(const LessonCase&)> target;
};

const std::vector<Exit>& exits() {
  static const std::vector<Exit> e = {
      {"next", [](HowRun& r) -> eng::Node { return r.next(); }, [](const LessonCase& c) { return c.next; }},
      {"back", [](HowRun& r) -> eng::Node { return r.back(); }, [](const LessonCase& c) { return c.back; }},
      {"home", [](HowRun& r) { return r.home(); },
       [](const LessonCase& c) { return c.home == LessonCase::none ? "" : "menu"; }},
  };
  return e;
}

class HowChain : public ::testing::TestWithParam<std::size_t> {};

}  // namespace

// Before its reveal a lesson shows no arrow and gives none a tap handler, and its hidden home
// button stays hidden; at the reveal they are all shown; each button then leads where the chain
// says: two quick taps (and a tap on another button) give one click and one switch when it ends.
TEST_P(HowChain, ButtonsHiddenUntilTheRevealThenEachLeadsOnWithOneClick) {
  const LessonCase& c = lessons()[GetParam()];
  for (const apptest::Device* device : {&ipad(), &narrow()}) {
    for (const Exit& exit : exits()) {
      const char* target = exit.target(c);
      if (!*target) continue;
      SCOPED_TRACE(std::string(app::deviceClassName(device->cls)) + " " + c.scene + " " + exit.name);
      HowRun r(*device);
      r.go(c.scene);
      ASSERT_EQ(r.current(), c.scene);
      EXPECT_EQ(static_cast<bool>(r.next()), *c.next != 0);
      EXPECT_EQ(static_cast<bool>(r.back()), *c.back != 0);
      for (eng::Sprite arrow : {r.next(), r.back()}) {
        if (!arrow) continue;
        EXPECT_FALSE(arrow.visible());
        EXPECT_FALSE(arrow.hasTap());
      }
      EXPECT_EQ(static_cast<bool>(r.home()), c.home != LessonCase::none);
      if (r.home()) {
        EXPECT_EQ(r.home().visible(), c.home == LessonCase::atOnce);
      }

      howtest::reveal(r, c.scene);
      EXPECT_EQ(r.current(), c.scene);
      for (eng::Sprite arrow : {r.next(), r.back()}) {
        if (!arrow) continue;
        EXPECT_TRUE(arrow.visible());
        EXPECT_TRUE(arrow.hasTap());
        EXPECT_TRUE(arrow.playing());
      }
      if (r.home()) {
        EXPECT_TRUE(r.home().visible());
      }
      EXPECT_EQ(r.countFrom("sound play " + sfx("click.mp3"), 0), 0u);

      eng::Node button = exit.button(r);
      const eng::Ms tapAt = r.e.now();
      r.tap(button);
      r.e.advance(r.click() / 2);
      r.tap(button);
      for (const Exit& other : exits())
        if (eng::Node b = other.button(r)) r.tap(b);
      EXPECT_EQ(r.countFrom("sound play " + sfx("click.mp3"), tapAt), 1u);
      EXPECT_EQ(r.at("sound play " + sfx("click.mp3"), tapAt), tapAt);
      r.e.advanceTo(tapAt + r.click() + 1);
      EXPECT_EQ(r.at("sound stop-all", tapAt), tapAt + r.click());
      EXPECT_EQ(r.arrival(target, tapAt), tapAt + r.click());
      EXPECT_EQ(r.countFrom("scene show ", tapAt) + r.countFrom("error no scene named ", tapAt), 1u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lessons, HowChain, ::testing::Range<std::size_t>(0, lessons().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& lesson) {
                           return std::string(lessons()[lesson.param].scene);
                         });

// howOne: the title slides in while its narration plays; no button before that narration ends;
// then home and next appear together, the arrow starting its animation at its first frame, and the
// lesson narration starts.
TEST(HowOne, TitleNarrationGatesTheButtonsAndTheArrowStartsFromItsFirstFrame) {
  HowRun r;
  r.go("howOne");
  const eng::Ms shown = r.e.now();
  const eng::Ms title = r.len(english("how_1_title.mp3"));
  EXPECT_EQ(r.playAt(english("how_1_title.mp3")), shown);
  eng::Picture text = r.picture("how_1_text.png");
  EXPECT_FLOAT_EQ(text.y(), screenTop() - 400);
  EXPECT_FLOAT_EQ(text.anchorY(), 0);
  r.e.advance(1000);
  EXPECT_FLOAT_EQ(text.y(), screenTop() + 50);
  EXPECT_FLOAT_EQ(text.x(), app::centerX);

  // Where the hidden buttons lie, a tap does nothing.
  eng::Sprite next = r.next();
  EXPECT_FALSE(next.playing());
  r.tap(next);
  r.tap({50, 50});
  EXPECT_EQ(r.count("sound play " + sfx("click.mp3")), 0u);
  EXPECT_EQ(r.current(), "howOne");

  r.e.advanceTo(shown + title - 1);
  EXPECT_FALSE(next.visible());
  EXPECT_FALSE(r.home().visible());
  r.e.advanceTo(shown + title);
  EXPECT_TRUE(next.visible());
  EXPECT_TRUE(r.home().visible());
  EXPECT_TRUE(next.playing());
  EXPECT_EQ(next.frame(), 1);
  EXPECT_EQ(r.playAt(english("how_1_intro.mp3")), shown + title);
  r.e.advance(300);
  EXPECT_GT(next.frame(), 1);
  EXPECT_EQ(r.count("error"), 0u);
}

// howTwo: the buttons come when the title narration ends, while the hand is still sliding in; its
// back arrow leads to howOne, which is built afresh with its buttons hidden again.
TEST(HowTwo, ButtonsComeWhileTheHandSlidesAndBackBuildsHowOneAfresh) {
  HowRun r;
  r.go("howTwo");
  const eng::Ms shown = r.e.now();
  const eng::Ms title = r.len(english("how_2_title.mp3"));
  ASSERT_LT(title, 3000);
  eng::Sprite hand = r.sprite("how_2_hand");
  EXPECT_FLOAT_EQ(hand.x(), app::centerX - 1000);
  r.e.advanceTo(shown + title);
  EXPECT_TRUE(r.back().visible());
  // Unlike howOne's, these arrows have played since the page was built.
  EXPECT_NE(r.next().frame(), 1);
  EXPECT_LT(hand.x(), app::centerX);
  EXPECT_TRUE(hand.playing());
  EXPECT_EQ(r.playAt(english("how_2_intro.mp3")), shown + title);
  r.e.advanceTo(shown + 3000);
  EXPECT_FLOAT_EQ(hand.x(), app::centerX);

  const eng::Ms tapAt = r.e.now();
  r.tap(r.back());
  r.e.advanceTo(tapAt + r.click());
  EXPECT_EQ(r.current(), "howOne");
  EXPECT_EQ(r.playAt(english("how_1_title.mp3"), tapAt), tapAt + r.click());
  EXPECT_FALSE(r.next().visible());
  EXPECT_FALSE(r.home().visible());
  EXPECT_FLOAT_EQ(r.picture("how_1_text.png").y(), screenTop() - 400);
}

// howSeven plays no sound; its pictures have arrived at 1000 ms and its buttons come at 2500 ms.
TEST(HowSeven, NoSoundAndButtonsAt2500) {
  for (const apptest::Device* device : {&ipad(), &narrow()}) {
    SCOPED_TRACE(app::deviceClassName(device->cls));
    HowRun r(*device);
    r.go("howSeven");
    const eng::Ms shown = r.e.now();
    eng::Picture phone = r.picture("how_6_phone_new.png");
    eng::Picture no = r.picture("how_6_no_new.png");
    r.e.advanceTo(shown + 1000);
    EXPECT_FLOAT_EQ(phone.y(), screenTop() + 50);
    EXPECT_FLOAT_EQ(no.y(), screenTop() + 50);
    EXPECT_FLOAT_EQ(phone.x(), app::W * 0.26f);
    EXPECT_FLOAT_EQ(no.contentBounds().x, phone.contentBounds().right() + 20);
    // The lowest fifth of the girl lies below the visible screen; the boy stands on her line.
    const eng::Rect girl = r.picture("how_6_girl_new.png").contentBounds();
    const eng::Rect boy = r.picture("how_6_boy_new.png").contentBounds();
    EXPECT_NEAR(girl.bottom(), app::centerY + app::BH / 2 + 0.2f * girl.height, 0.01);
    EXPECT_NEAR(boy.bottom(), girl.bottom(), 0.01);
    EXPECT_NEAR(boy.right(), girl.x - 10, 0.01);
    EXPECT_NEAR(r.picture("how_6_india_new.png").contentBounds().x, girl.right() + 20, 0.01);

    r.e.advanceTo(shown + 2499);
    EXPECT_FALSE(r.next().visible());
    r.e.advanceTo(shown + 2500);
    EXPECT_TRUE(r.next().visible());
    EXPECT_TRUE(r.back().visible());
    EXPECT_TRUE(r.home().visible());
    EXPECT_EQ(r.count("sound play"), 0u);
    EXPECT_EQ(r.count("sound loop"), 0u);
  }
}

// howEight: the music loops from the start under the narration; the animated home button leaves
// at any moment, and leaving during the narration never shows the back arrow; going back to
// howSeven stops the music and coming again starts it from the beginning.
TEST(HowEight, MusicNarrationHomeAtAnyMomentAndTheBackArrowOnlyAfterTheNarration) {
  for (const apptest::Device* device : {&ipad(), &narrow()}) {
    SCOPED_TRACE(app::deviceClassName(device->cls));
    {
      HowRun r(*device);
      r.go("howEight");
      const eng::Ms shown = r.e.now();
      EXPECT_EQ(r.at("sound loop " + sfx("how_7_bg.mp3")), shown);
      EXPECT_EQ(r.playAt(english("how_7_intro.mp3")), shown);
      eng::Node home = r.home();
      ASSERT_EQ(home.kind(), eng::NodeKind::Sprite);
      EXPECT_TRUE(eng::Sprite(home.shared()).playing());
      EXPECT_FLOAT_EQ(home.x(), 70);
      EXPECT_FLOAT_EQ(home.y(), 70);
      EXPECT_FALSE(r.next());
      eng::Sprite back = r.back();
      r.e.advance(500);
      const eng::Ms tapAt = r.e.now();
      r.tap(home);
      r.e.advance(r.len(english("how_7_intro.mp3")) + 1000);
      EXPECT_EQ(r.arrival("menu", tapAt), tapAt + r.click());
      EXPECT_EQ(r.at("sound stop-all", tapAt), tapAt + r.click());
      EXPECT_FALSE(back.visible());
      EXPECT_EQ(r.countFrom("sound play", tapAt + 1), 0u);
    }
    {
      HowRun r(*device);
      r.go("howEight");
      r.e.advance(r.len(english("how_7_intro.mp3")));
      const eng::Ms tapAt = r.e.now();
      r.tap(r.back());
      r.e.advance(r.click());
      EXPECT_EQ(r.current(), "howSeven");
      EXPECT_EQ(r.at("sound stop-all", tapAt), tapAt + r.click());
      r.e.advance(2500);
      const eng::Ms again = r.e.now();
      r.tap(r.next());
      r.e.advance(r.click());
      EXPECT_EQ(r.current(), "howEight");
      EXPECT_EQ(r.at("sound loop " + sfx("how_7_bg.mp3"), again), again + r.click());
    }
  }
}

// The two intro cards: no input, the narration after the card's delay, the lesson when it ends.
TEST(HowIntroCards, DelayNarrationThenTheLessonAndNoInput) {
  struct Card {
    const char* scene;
    eng::Ms delay;
    const char* narration;
    const char* lesson;
  };
  for (const Card& card : {Card{"howFiveIntro", 1500, "how_5_intro.mp3", "howFive"},
                           Card{"howSixIntro", 2500, "how_6_intro.mp3", "howSix"}}) {
    for (const apptest::Device* device : {&ipad(), &narrow()}) {
      SCOPED_TRACE(std::string(card.scene) + " " + app::deviceClassName(device->cls));
      HowRun r(*device);
      r.go(card.scene);
      const eng::Ms shown = r.e.now();
      for (eng::Point p : {eng::Point{50, 50}, eng::Point{app::centerX, app::centerY},
                           eng::Point{app::W - 30, app::centerY - 30}})
        r.tap(p);
      EXPECT_EQ(r.count("sound play"), 0u);
      EXPECT_FALSE(r.next());
      EXPECT_FALSE(r.home());
      r.e.advanceTo(shown + card.delay + r.len(english(card.narration)));
      EXPECT_EQ(r.playAt(english(card.narration)), shown + card.delay);
      EXPECT_EQ(r.arrival(card.lesson), shown + card.delay + r.len(english(card.narration)));
      EXPECT_EQ(r.count("sound play " + sfx("click.mp3")), 0u);
    }
  }
}

TEST(HowIntroCards, PicturesAndScalesByClass) {
  for (const apptest::Device* device : {&ipad(), &narrow()}) {
    SCOPED_TRACE(app::deviceClassName(device->cls));
    {
      HowRun r(*device);
      r.go("howFiveIntro");
      const app::ScalePair s = app::scalingObjectTable()[app::classIndex(device->cls)];
      eng::Picture graphic = r.picture("how_5_grahic.png");
      eng::Picture text = r.picture("how_5_text.png");
      EXPECT_FLOAT_EQ(graphic.xScale(), s.x);
      EXPECT_FLOAT_EQ(text.yScale(), s.y);
      EXPECT_FLOAT_EQ(text.y(), app::centerY + 100);
    }
    {
      HowRun r(*device);
      r.go("howSixIntro");
      eng::Picture title = r.picture("how_6_title.png");
      const bool isIpad = device->cls == app::DeviceClass::ipad;
      EXPECT_FLOAT_EQ(title.xScale(), isIpad ? 0.57f : 0.35f);
      EXPECT_FLOAT_EQ(title.yScale(), isIpad ? 0.57f : 0.5f);
      EXPECT_FLOAT_EQ(title.y(), app::centerY + 50);
    }
  }
}

// The chain walked forward from howOne to howEight and back to howOne, each page left as soon as
// its buttons show; every switch comes one click after its tap, the cards pass on by themselves,
// and no scene is missing.
TEST(HowChainRoad, ForwardToHowEightAndBackToHowOne) {
  HowRun r;
  r.go("howOne");
  auto reveal = [&](const std::string& scene) { howtest::reveal(r, scene); };
  auto leave = [&](eng::Node button, const std::string& to) {
    const eng::Ms tapAt = r.e.now();
    r.tap(button);
    r.e.advance(r.click());
    EXPECT_EQ(r.arrival(to, tapAt), tapAt + r.click()) << to;
  };
  auto card = [&](const std::string& scene, eng::Ms delay, const std::string& narration, const std::string& to) {
    ASSERT_EQ(r.current(), scene);
    const eng::Ms from = r.e.now();
    r.e.advance(delay + r.len(english(narration)));
    EXPECT_EQ(r.at("scene show " + to, from), from + delay + r.len(english(narration)));
  };
  const std::vector<std::string> forward = {"howOne", "howTwo", "howThree", "howFour", "howFive", "howSix", "howSeven"};
  for (std::size_t i = 0; i + 1 < forward.size(); ++i) {
    const std::string& scene = forward[i];
    ASSERT_EQ(r.current(), scene);
    reveal(scene);
    const std::string to = scene == "howFour" ? "howFiveIntro" : scene == "howFive" ? "howSixIntro" : forward[i + 1];
    leave(r.next(), to);
    if (to == "howFiveIntro") card("howFiveIntro", 1500, "how_5_intro.mp3", "howFive");
    if (to == "howSixIntro") card("howSixIntro", 2500, "how_6_intro.mp3", "howSix");
  }
  reveal("howSeven");
  leave(r.next(), "howEight");
  EXPECT_FALSE(r.next());

  const std::vector<std::pair<std::string, std::string>> backward = {
      {"howEight", "howSeven"}, {"howSeven", "howSixIntro"}, {"howSix", "howFiveIntro"},
      {"howFive", "howFour"},   {"howFour", "howThree"},     {"howTwo", "howOne"}};
  for (const auto& [scene, to] : backward) {
    if (scene == "howTwo") r.go("howTwo");
    ASSERT_EQ(r.current(), scene);
    reveal(scene);
    leave(r.back(), to);
    if (to == "howSixIntro") card("howSixIntro", 2500, "how_6_intro.mp3", "howSix");
    if (to == "howFiveIntro") card("howFiveIntro", 1500, "how_5_intro.mp3", "howFive");
  }
  EXPECT_EQ(r.current(), "howOne");
  EXPECT_FALSE(r.back());
}

// On a screen with letterbox margins above and below the content area, the pages measure from the
// visible screen's edges: the title slide, howOne's hand picture, howEight's text, howSeven's figures.
TEST(HowLetterbox, PagesMeasureFromTheVisibleScreen) {
  const apptest::Device tall{app::DeviceClass::ipad, "iPad", 1200, 1500};
  {
    HowRun r(tall);
    ASSERT_GT(app::BH, app::H + 20);
    r.go("howOne");
    r.e.advance(1000);
    EXPECT_FLOAT_EQ(r.picture("how_1_text.png").y(), screenTop() + 50);
    EXPECT_FLOAT_EQ(r.picture("how_1_hand.png").contentBounds().y, screenTop() + 80);
    EXPECT_LT(screenTop(), -10);
  }
  {
    HowRun r(tall);
    r.go("howEight");
    EXPECT_FLOAT_EQ(r.picture("how_7_text.png").contentBounds().y, screenTop() + 50);
  }
  {
    HowRun r(tall);
    r.go("howSeven");
    const eng::Rect girl = r.picture("how_6_girl_new.png").contentBounds();
    EXPECT_NEAR(girl.bottom(), app::centerY + app::BH / 2 + 0.2f * girl.height, 0.01);
  }
  {
    // howThree's closing page covers the content area only; the margins keep the lesson's background.
    HowRun r(tall);
    r.go("howThree");
    howtest::reveal(r, "howThree");
    ASSERT_TRUE(r.picture("how_3_belong_page.png"));
    const std::vector<eng::Picture> backgrounds = r.pictures("background.jpg");
    ASSERT_EQ(backgrounds.size(), 2u);
    EXPECT_FLOAT_EQ(backgrounds.front().contentBounds().height, app::BH);
    EXPECT_FLOAT_EQ(backgrounds.back().contentBounds().height, app::H);
    EXPECT_FLOAT_EQ(backgrounds.back().contentBounds().width, app::W);
  }
}
