// The shared buttons and the hint hand: where they stand on every device class and what takes taps.
#include <gtest/gtest.h>

#include "app/buttons.h"
#include "app_harness.h"

using app::DeviceClass;
using apptest::Probe;

using apptest::centreOf;
using apptest::drawnOnScreen;

// The next arrow's right edge and the back arrow's left edge lie at the content area's side edges,
// both bottoms on the centre line, at the sizes the scale tables give.
TEST(AppButtons, ArrowsStandAtTheSideEdgesOnEveryClass) {
  struct Case {
    float nextRightPastW;  // next arrow's right edge minus W
    float backLeft;
    float width;
    float nextHeight, backHeight;
  };
  const app::ByClass<Case> cases = {{
      {0.5f, -0.5f, 50, 110, 108},        // ipad
      {0.94f, -0.94f, 56, 110, 108},      // iphoneTall
      {-0.22f, 0.22f, 47, 110, 108},      // otherUpTo800
      {1.9f, -1.9f, 47.5f, 132, 129.6f},  // otherUpTo860
      {4.78f, -4.78f, 47, 110, 108},      // otherUpTo960
      {0.5f, -0.5f, 50, 137.5f, 135},     // otherOver960
      {2.5f, -2.5f, 50, 110, 108},        // iphoneOther
  }};
  for (const apptest::Device& dev : apptest::devices()) {
    apptest::World world(dev);
    app::buildSharedSheets();
    const Case& c = cases[app::classIndex(dev.cls)];
    const char* name = app::deviceClassName(dev.cls);
    eng::Sprite next = app::nextButton(eng::Group());
    eng::Sprite back = app::backButton(eng::Group());
    for (eng::Ms t = 0; t < 750; t += 125) {  // the same rectangle in every frame
      const eng::Rect n = drawnOnScreen(next);
      const eng::Rect b = drawnOnScreen(back);
      EXPECT_NEAR(n.right(), app::W + c.nextRightPastW, 0.01) << name;
      EXPECT_NEAR(b.left(), c.backLeft, 0.01) << name;
      EXPECT_NEAR(n.width, c.width, 0.01) << name;
      EXPECT_NEAR(b.width, c.width, 0.01) << name;
      EXPECT_NEAR(n.height, c.nextHeight, 0.01) << name;
      EXPECT_NEAR(b.height, c.backHeight, 0.01) << name;
      EXPECT_NEAR(n.bottom(), app::centerY, 0.01) << name;
      EXPECT_NEAR(b.bottom(), app::centerY, 0.01) << name;
      world.engine().advance(125);
    }
    // The canvas itself is centred on centerX plus the offset.
    EXPECT_NEAR(next.x(), app::centerX + app::nextOffsetX(), 0.001) << name;
    EXPECT_NEAR(back.x(), app::centerX + app::backOffsetX(), 0.001) << name;
    EXPECT_TRUE(next.playing()) << name;
  }
  // On the tablet the next arrow spans x 973.5 to W + 0.5 and y 273.5 to 383.5.
  apptest::World tablet;
  app::buildSharedSheets();
  const eng::Rect n = drawnOnScreen(app::nextButton(eng::Group()));
  EXPECT_NEAR(n.left(), 973.5, 0.01);
  EXPECT_NEAR(n.top(), 273.5, 0.01);
}

// The still home and corner back buttons stand at (50, 50) by sheetScalingObject, which replaces the
// loader's half scale: full pixel size on the tablet.
TEST(AppButtons, CornerButtonsAtFiftyFifty) {
  for (const apptest::Device& dev : apptest::devices()) {
    apptest::World world(dev);
    eng::Group g = world.engine().display().group(eng::Group());
    const app::ScalePair s = app::sheetScalingObjectTable()[app::classIndex(dev.cls)];
    for (eng::Picture p : {app::homeButton(g), app::cornerBackButton(g)}) {
      EXPECT_EQ(p.parent(), g);
      EXPECT_FLOAT_EQ(p.x(), 50);
      EXPECT_FLOAT_EQ(p.y(), 50);
      EXPECT_FLOAT_EQ(p.xScale(), s.x);
      EXPECT_FLOAT_EQ(p.yScale(), s.y);
      EXPECT_FALSE(p.hasTap());
    }
  }
  apptest::World tablet;
  const eng::Rect r = app::homeButton(eng::Group()).contentBounds();
  EXPECT_FLOAT_EQ(r.width, 90);  // the picture's pixel size
}

class AppButtonTaps : public apptest::SceneWorld {};

// A hidden home button takes no taps even with its listener attached; shown, it leaves to the menu.
TEST_F(AppButtonTaps, HiddenHomeButtonTakesNoTaps) {
  eng::Picture home;
  addProbe("page", [&](Probe& p) {
    home = app::homeButton(p, p.contentGroup);
    home.setVisible(false);
  });
  go("page");
  e.tap(50, 50);
  e.advance(1000);
  EXPECT_EQ(count("sound play"), 0u);
  EXPECT_EQ(current(), "page");
  home.setVisible(true);
  e.tap(50, 50);
  e.advance(1000);
  EXPECT_EQ(current(), "menu");
}

// Only the drawn arrow takes taps: its transparent canvas does nothing, and a tap on one arrow never
// reaches the other although their canvases overlap.
TEST_F(AppButtonTaps, ArrowsTakeTapsOnlyOnTheirDrawing) {
  eng::Sprite next, back;
  addProbe("page", [&](Probe& p) {
    back = app::backButton(p.contentGroup);
    back.onTap(app::leavingTap(p, "menu"));
    next = app::nextButton(p.contentGroup);
    next.onTap(app::leavingTap(p, "other"));
  });
  go("page");
  const eng::Rect n = drawnOnScreen(next);
  const eng::Point misses[] = {
      {app::centerX, app::centerY},     // middle of both canvases
      {n.left() - 5, n.top() + 10},     // just left of the next arrow
      {n.left() + 10, n.bottom() + 5},  // just below it
      {drawnOnScreen(back).right() + 5, app::centerY - 20},
  };
  for (const eng::Point& m : misses) tapAt(m);
  e.advance(1000);
  EXPECT_EQ(count("sound play"), 0u);
  EXPECT_EQ(current(), "page");
  tapAt(centreOf(n));
  e.advance(1000);
  EXPECT_EQ(current(), "other");
}

// The animated home button's tap area is the drawn square of its current frame: a point off the
// small first frame misses, the same point hits once the button has grown (frame 12).
TEST_F(AppButtonTaps, AnimatedHomeTapAreaPulsesWithTheFrame) {
  eng::Sprite home;
  addProbe("page", [&](Probe& p) { home = app::animatedHomeButton(p, p.contentGroup, 70, 70, {1, 1}); });
  const eng::Point offCorner{70 - 48, 70 - 48};  // outside 80 x 80, inside 108 x 108
  go("page");
  EXPECT_EQ(home.frame(), 1);
  tapAt(offCorner);
  e.advance(1);
  EXPECT_EQ(count("sound play"), 0u);
  e.advance(560);  // frame 12 shows from 550 ms
  ASSERT_EQ(home.frame(), 12);
  tapAt(offCorner);
  e.advance(1000);
  EXPECT_EQ(count("sound play sounds/sfx/click.mp3"), 1u);
  EXPECT_EQ(current(), "menu");
}

// The sprite hand's canvas is centred on its position, so the hand hangs below the point: its top
// 76 units below on the first frame, at the point itself on frame 13.
TEST_F(AppButtonTaps, SpriteHintHandHangsBelowItsPoint) {
  eng::Sprite hand = app::hintHand(eng::Group(), app::centerX, app::centerY - 50);
  EXPECT_FLOAT_EQ(hand.x(), app::centerX);
  EXPECT_FLOAT_EQ(hand.y(), app::centerY - 50);
  EXPECT_TRUE(hand.playing());
  EXPECT_NEAR(drawnOnScreen(hand).top(), app::centerY - 50 + 76, 0.01);
  e.advance(12 * 750 / 18 + 1);
  ASSERT_EQ(hand.frame(), 13);
  EXPECT_NEAR(drawnOnScreen(hand).top(), app::centerY - 50, 0.01);
  EXPECT_FALSE(hand.hasTap());
}

// The still hand slides three times, jumping back after the first two, and rests at the end; made
// all but invisible it slides on; removed, nothing of it comes back.
TEST_F(AppButtonTaps, StillHintHandSlidesThreeTimes) {
  const eng::Point from{app::centerX + 300, app::centerY - 200};
  const eng::Point to{app::centerX, app::centerY};
  struct Case {
    const char* what;
    eng::Ms touchAt;  // -1: never
    bool removes;
  };
  for (const Case& c : {Case{"left alone", -1, false}, Case{"faded at the first touch", 2000, false},
                        Case{"removed half-way through the second slide", 2250, true}}) {
    eng::Picture hand;
    Probe* page = nullptr;
    addProbe("page", [&](Probe& p) {
      page = &p;
      hand = app::stillHintHand(p, p.contentGroup, from, to);
    });
    go("page");
    const eng::Ms start = e.now();
    ASSERT_EQ(page->transitionList.size(), 1u) << c.what;
    std::vector<eng::Point> seen;
    for (eng::Ms t : {eng::Ms(0), eng::Ms(750), eng::Ms(1500), eng::Ms(2250), eng::Ms(4500), eng::Ms(6000)}) {
      e.advanceTo(start + t);
      if (t == c.touchAt) {
        if (c.removes)
          hand.remove();
        else
          hand.setAlpha(0.01f);
      }
      e.transitions().update();
      seen.push_back({hand.x(), hand.y()});
    }
    const eng::Point mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
    std::vector<eng::Point> expected = {from, mid, from, mid, to, to};
    if (c.removes) expected = {from, mid, from, {0, 0}, {0, 0}, {0, 0}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_NEAR(seen[i].x, expected[i].x, 0.01) << c.what << " sample " << i;
      EXPECT_NEAR(seen[i].y, expected[i].y, 0.01) << c.what << " sample " << i;
    }
    EXPECT_EQ(page->transitionList.size(), c.removes ? 2u : 3u) << c.what;
    EXPECT_FLOAT_EQ(hand.xScale(), c.removes ? 1.0f : app::scalingObjectTable()[0].x) << c.what;
    go("other");
  }
}

// On every device class a lesson-like page shows its buttons in place and can be left by a guarded
// click (the arrow) or a delayed advance, and is released each time.
TEST(AppButtons, PageOnEveryClassIsEnteredLeftAndReleased) {
  for (const apptest::Device& dev : apptest::devices()) {
    apptest::World world(dev);
    eng::Engine& e = world.engine();
    app::buildSharedSheets();
    const char* name = app::deviceClassName(dev.cls);
    eng::Picture home;
    eng::Sprite next, back;
    bool advance = false;
    for (const char* s : {"menu", "other"})
      app::addScene(e.scenes(), s, [] { return std::make_unique<Probe>(nullptr); });
    app::addScene(e.scenes(), "page", [&] {
      return std::make_unique<Probe>([&](Probe& p) {
        back = app::backButton(p.contentGroup);
        back.onTap(app::leavingTap(p, "menu"));
        next = app::nextButton(p.contentGroup);
        next.onTap(app::leavingTap(p, "other"));
        home = app::homeButton(p, p.contentGroup);
        if (advance) p.advanceStep(1000, "menu");
      });
    });
    for (bool byAdvance : {false, true}) {
      advance = byAdvance;
      e.trace().clear();
      e.start([] { app::switchToScene("page"); });
      EXPECT_NEAR(home.contentBounds().x + home.contentBounds().width / 2, 50, 0.01) << name;
      EXPECT_NEAR(drawnOnScreen(next).right(), app::W, 5) << name;
      EXPECT_NEAR(drawnOnScreen(back).left(), 0, 5) << name;
      EXPECT_NEAR(drawnOnScreen(next).bottom(), app::centerY, 0.01) << name;
      const eng::Point arrow = centreOf(drawnOnScreen(next));
      e.tap(arrow.x, arrow.y);
      e.tap(arrow.x, arrow.y);
      e.advance(3000);
      const std::string target = byAdvance ? "menu" : "other";
      EXPECT_EQ(e.scenes().displayName(e.scenes().current()), target) << name;
      EXPECT_EQ(test::traceOf(e, "scene show " + target).size(), 1u) << name;
      EXPECT_EQ(test::traceOf(e, "sound play").size(), byAdvance ? 0u : 1u) << name;
      EXPECT_FALSE(e.scenes().loaded(app::sceneId("page"))) << name;
      EXPECT_FALSE(home.alive()) << name;
    }
  }
}
