/*
 * Exercises the display tree of a headless engine: shapes, groups and sprites are built through
 * `d`, input is injected through `e`, and time moves when a test advances the virtual clock.
 * Results are read back through node handles, or from the lists and counters that the callbacks
 * fill. Callbacks capture those locals by reference, so tests that loop over cases remove their
 * objects before the next case begins. Positions and event times can be checked against exact
 * numbers because the clock stands still between advances.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "harness.h"

using namespace eng;

namespace {

// Each test gets its own engine and documents directory. Member order matters: `docs` must exist
// before `e` is built from its path, and `d` refers into `e`, so it comes last.
class DisplayTest : public ::testing::Test {
 protected:
  test::TempDir docs;
  Engine e{test::headlessOptions(docs.path())};
  Display& d = e.display();

  // A sheet in memory: frames given as drawn rectangles on a canvas.
  static SheetRef sheet(int canvasW, int canvasH, std::vector<Rect> drawn) {
    // The frames are laid side by side in one row, x growing by each drawn width, while sourceX
    // and sourceY keep where the drawing sits on the canvas. With {0,0,1,1} and {10,10,50,50}, the
    // second frame lies at x = 1 in the sheet but at (10,10) on its canvas.
    ImageSheet s;
    s.name = "test";
    s.canvasWidth = canvasW;
    s.canvasHeight = canvasH;
    int x = 0;
    for (Rect r : drawn) {
      SheetFrame f;
      f.x = x;
      f.y = 0;
      f.width = int(r.width);
      f.height = int(r.height);
      f.trimmed = true;
      f.sourceX = int(r.x);
      f.sourceY = int(r.y);
      f.sourceWidth = canvasW;
      f.sourceHeight = canvasH;
      x += f.width;
      s.frames.push_back(f);
    }
    return std::make_shared<const ImageSheet>(s);
  }
};

}  // namespace

TEST_F(DisplayTest, RotatedRectangleCornerIsClockwise) {
  Box arm = d.rect(Group(), 250, 100);
  arm.setPosition(683, 255);
  arm.setRotation(-30);
  // Local (0,0) is the rectangle's top-left corner, and the default anchor is its centre, so the
  // corner starts at (-125,-50) from the position. Turning by -30 degrees with y pointing down
  // gives about (-133.3, 19.2), and adding (683,255) gives (549.7, 274.2).
  Point corner = arm.localToContent({0, 0});
  EXPECT_NEAR(corner.x, 549.7, 0.1);
  EXPECT_NEAR(corner.y, 274.2, 0.1);
}

TEST_F(DisplayTest, BoundsFollowAnchorScaleAndParents) {
  struct Case {
    float ax, ay, sx, sy;
    Rect expect;
  };
  // The box's position in content coordinates is (200,200), the group's 100 plus its own 100. In
  // the third case the size doubles to 200 x 100 and the anchor is the middle of the bottom edge,
  // so the box runs from 200 - 100 = 100 on both axes.
  const Case cases[] = {
      {0.5f, 0.5f, 1, 1, {150, 175, 100, 50}},
      {0, 0, 1, 1, {200, 200, 100, 50}},
      {0.5f, 1, 2, 2, {100, 100, 200, 100}},
      {0.5f, 0.5f, -1, 1, {150, 175, 100, 50}},  // mirrored: same box
  };
  for (const auto& c : cases) {
    Group g = d.group(Group());
    g.setPosition(100, 100);
    Box b = d.rect(g, 100, 50);
    b.setPosition(100, 100);
    b.setAnchor(c.ax, c.ay);
    b.setScale(c.sx, c.sy);
    Rect r = b.contentBounds();
    EXPECT_NEAR(r.x, c.expect.x, 1e-3);
    EXPECT_NEAR(r.y, c.expect.y, 1e-3);
    EXPECT_NEAR(r.width, c.expect.width, 1e-3);
    EXPECT_NEAR(r.height, c.expect.height, 1e-3);
    // Local bounds are in the parent's coordinates, so they lack the group's offset of 100.
    Rect local = b.localBounds();
    EXPECT_NEAR(local.x, c.expect.x - 100, 1e-3);
    g.remove();
  }
}

TEST_F(DisplayTest, OperationsOnRemovedObjectsDoNothing) {
  Group g = d.group(Group());
  Box b = d.rect(g, 10, 10);
  // Removing a group kills its children as well: `b` is a dead handle from here on. Setters and a
  // second remove are then ignored, and getters answer 0 instead of the (5,5) set below.
  g.remove();
  EXPECT_FALSE(b.alive());
  b.setPosition(5, 5);
  b.toFront();
  b.remove();
  g.remove();
  EXPECT_EQ(b.x(), 0);
  EXPECT_EQ(b.contentBounds().width, 0);
}

TEST_F(DisplayTest, TapGoesTopmostFirstAndStopsWhenHandled) {
  struct Case {
    const char* name;
    bool upperHandles;
    bool upperVisible;
    float upperAlpha;
    bool upperListens;
    std::vector<std::string> expect;
  };
  // The tap at (110,110) lies in both boxes: lower covers 50 to 150 on each axis, upper 70 to 170.
  // What differs is therefore whether upper may take the tap and whether its return value lets it
  // through to lower.
  const Case cases[] = {
      {"handled stops", true, true, 1, true, {"upper"}},
      {"unhandled goes on", false, true, 1, true, {"upper", "lower"}},
      {"invisible takes nothing", true, false, 1, true, {"lower"}},
      {"alpha 0.01 takes taps", true, true, 0.01f, true, {"upper"}},
      {"alpha 0 takes nothing", true, true, 0, true, {"lower"}},
      {"no listener is transparent", true, true, 1, false, {"lower"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    Group g = d.group(Group());
    Box lower = d.rect(g, 100, 100);
    lower.setPosition(100, 100);
    lower.onTap([&](Node, const TapEvent&) {
      got.push_back("lower");
      return true;
    });
    Box upper = d.rect(g, 100, 100);
    upper.setPosition(120, 120);
    upper.setVisible(c.upperVisible);
    upper.setAlpha(c.upperAlpha);
    if (c.upperListens)
      upper.onTap([&, h = c.upperHandles](Node, const TapEvent&) {
        got.push_back("upper");
        return h;
      });
    e.tap(110, 110);
    EXPECT_EQ(got, c.expect) << c.name;
    // The handlers hold this round's `got` by reference, so both boxes go before it does.
    g.remove();
    e.advance(1);
  }
}

TEST_F(DisplayTest, RotatedBoxesOverlapBothAnswer) {
  std::vector<std::string> got;
  Box a = d.rect(Group(), 100, 100);
  a.setPosition(100, 100);
  a.setRotation(45);
  a.onTap([&](Node, const TapEvent&) {
    got.push_back("a");
    return false;
  });
  Box b = d.rect(Group(), 100, 100);
  b.setPosition(160, 100);
  b.onTap([&](Node, const TapEvent&) {
    got.push_back("b");
    return false;
  });
  // The turned square reaches 70.7 from its centre along each axis, and a point is inside when its
  // x and y distances add up to less than that. Here they make 25 + 0, while (40,40) gives 60 + 60
  // = 120, although the bounding box starts at 29.3. Both handlers return false, so the first tap
  // reaches `b` on top and then `a`.
  e.tap(125, 100);  // inside both
  e.tap(40, 40);    // inside a's bounding box but outside the turned square
  EXPECT_EQ(got, (std::vector<std::string>{"b", "a"}));
}

TEST_F(DisplayTest, SpriteTapAreaIsTheDrawnPartOfItsFrame) {
  // Frame 1 blank (1x1 at 0,0), frame 2 a 50x50 drawing at (10,10) of a 100x100 canvas.
  auto s = sheet(100, 100, {{0, 0, 1, 1}, {10, 10, 50, 50}});
  Sprite sp = d.sprite(Group(), s, Sequence{"s", 1, 2, 200, 1});
  sp.setPosition(50, 50);  // canvas spans 0..100
  int taps = 0;
  sp.onTap([&](Node, const TapEvent&) {
    ++taps;
    return true;
  });
  e.tap(30, 30);  // frame 1 is blank: no tap, not even at the canvas corner
  // This point is inside the 1x1 drawing itself, which still takes no tap: a frame of that size
  // counts as blank.
  e.tap(0.5f, 0.5f);
  EXPECT_EQ(taps, 0);
  // The tap area follows the current frame. Frame 2 is drawn from 10 to 60 on both axes, so
  // (30,30) hits it and (80,80) misses, though both are on the canvas.
  sp.setFrame(2);
  e.tap(30, 30);  // on the drawing
  e.tap(80, 80);  // transparent rest of the canvas
  EXPECT_EQ(taps, 1);
  sp.setVisible(false);
  e.tap(30, 30);
  EXPECT_EQ(taps, 1);
}

TEST_F(DisplayTest, SpriteFramesUseExactFractionalTimes) {
  // 43 frames in 1791 ms: frame k shows from floor((k-1)*1791/43).
  auto s = sheet(10, 10, std::vector<Rect>(43, Rect{0, 0, 5, 5}));
  Sprite sp = d.sprite(Group(), s, Sequence{"s", 1, 43, 1791, 1});
  EXPECT_EQ(sp.frame(), 1);
  e.advance(100);
  EXPECT_EQ(sp.frame(), 1);  // not played yet
  sp.play();
  struct Case {
    Ms at;
    int frame;
  };
  // frame 12 starts at 11*1791/43 = 458.16 ms
  const Case cases[] = {{0, 1}, {41, 1}, {42, 2}, {458, 11}, {459, 12}, {1790, 43}, {1791, 43}, {5000, 43}};
  // Times count from play(), not from the sprite's creation 100 ms earlier. Frame 2 is due at
  // 1791/43 = 41.65 ms, so 41 still shows frame 1 and 42 shows frame 2. A frame time rounded to 42
  // ms would bring frame 12 at 462 instead of 459, an error that grows with each frame. From 1791
  // on, the last frame stays.
  Ms start = e.now();
  for (auto c : cases) {
    e.advanceTo(start + c.at);
    EXPECT_EQ(sp.frame(), c.frame) << "at " << c.at;
  }
  EXPECT_TRUE(sp.ended());
}

TEST_F(DisplayTest, SpriteEndEventsAndRestart) {
  struct Case {
    int loops;
    Ms time;
    std::vector<Ms> ends;  // within 20000 ms
  };
  // The end comes once, after all loops: 3 x 2916 = 8748. Zero loops means playing without end, so
  // no event is expected.
  const Case cases[] = {{1, 750, {750}}, {3, 2916, {8748}}, {0, 600, {}}};
  for (const auto& c : cases) {
    auto s = sheet(10, 10, std::vector<Rect>(12, Rect{0, 0, 5, 5}));
    Sprite sp = d.sprite(Group(), s, Sequence{"s", 1, 12, c.time, c.loops});
    std::vector<Ms> ends;
    Ms start = e.now();
    sp.onEnded([&] { ends.push_back(e.now() - start); });
    sp.setVisible(false);  // hidden sprites go on playing and still end
    sp.play();
    e.advance(20000);
    EXPECT_EQ(ends, c.ends) << "loops " << c.loops;
    if (c.loops > 0) {
      EXPECT_EQ(sp.frame(), 12);  // keeps its last frame
      sp.play();                  // after the end: again from the first frame
      EXPECT_EQ(sp.frame(), 1);
      // Advancing by exactly the full playing time is enough, as the end falls on that very
      // millisecond. The listener set before the first run also serves the second.
      e.advance(c.time * c.loops);
      EXPECT_EQ(ends.size(), 2u);
    }
    // A sprite with zero loops would otherwise keep playing through the following cases, and its
    // listener refers to this round's locals.
    sp.remove();
  }
}

TEST_F(DisplayTest, SpritePauseResumeAndFrameJump) {
  auto s = sheet(10, 10, std::vector<Rect>(10, Rect{0, 0, 5, 5}));
  Sprite sp = d.sprite(Group(), s, Sequence{"s", 1, 10, 1000, 1});
  int ends = 0;
  sp.onEnded([&] { ++ends; });
  sp.play();
  // At 100 ms a frame, 450 ms is the middle of frame 5. The pause keeps those 450 ms, so after
  // resuming 549 more make 999, with no end yet, and one more reaches 1000.
  e.advance(450);
  sp.pause();
  EXPECT_EQ(sp.frame(), 5);
  e.advance(5000);  // paused time does not count
  EXPECT_EQ(sp.frame(), 5);
  EXPECT_EQ(ends, 0);
  sp.play();
  sp.play();  // playing: goes on
  e.advance(549);
  EXPECT_EQ(ends, 0);
  e.advance(1);
  EXPECT_EQ(ends, 1);
  sp.pause();  // an ended sprite stays ended
  EXPECT_TRUE(sp.ended());
  // Jumping to a frame clears the ended state and moves the playing position, so the next play()
  // needs the full 1000 ms again.
  sp.setFrame(1);
  EXPECT_FALSE(sp.ended());
  EXPECT_EQ(sp.frame(), 1);
  sp.play();
  e.advance(1000);
  EXPECT_EQ(ends, 2);
}

TEST_F(DisplayTest, RemovedSpriteNeverEnds) {
  auto s = sheet(10, 10, std::vector<Rect>(2, Rect{0, 0, 5, 5}));
  Group g = d.group(Group());
  Sprite sp = d.sprite(g, s, Sequence{"s", 1, 2, 100, 1});
  int ends = 0;
  sp.onEnded([&] { ++ends; });
  // The timer must be set before play(): for things due at the same instant, the one scheduled
  // first runs first. The other way round, the end would be reported before the group is gone.
  e.loop().after(100, [&] { g.remove(); });  // due in the same instant as the end, first
  sp.play();
  e.advance(200);
  EXPECT_EQ(ends, 0);
}

TEST_F(DisplayTest, SequencePastTheSheetIsAnErrorNotACrash) {
  auto s = sheet(10, 10, std::vector<Rect>(5, Rect{0, 0, 5, 5}));
  Sprite sp = d.sprite(Group(), s, Sequence{"s", 3, 10, 100, 1});
  sp.play();
  e.advance(500);
  // Several frames of the sequence lie beyond the five in the sheet, yet the whole run traces a
  // single error, and the frame shown stays within the sheet.
  EXPECT_EQ(e.trace().errors(), 1);
  EXPECT_LE(sp.sheetFrame(), 5);
}

TEST_F(DisplayTest, ToFrontAndInsertMoveWithinGroups) {
  Group a = d.group(Group());
  Group b = d.group(Group());
  Box x = d.rect(a, 1, 1);
  Box y = d.rect(a, 1, 1);
  // Children are indexed from 0 at the back, so moving `x` to the front puts it at index 1, past
  // `y`.
  x.toFront();
  EXPECT_TRUE(a.child(1) == x);
  // Inserting into another group takes the object out of its old one, which is why `a` is left
  // with one child.
  b.insert(x);
  EXPECT_EQ(a.count(), 1);
  EXPECT_TRUE(x.parent() == b);
}

TEST_F(DisplayTest, RemovingInsideItsOwnHandlerIsSafe) {
  Group g = d.group(Group());
  Box b = d.rect(g, 100, 100);
  b.setPosition(50, 50);
  int calls = 0;
  // The group, and with it the box, is removed while the box's own handler is still running. The
  // handler must be able to finish and return, and the second tap must find nothing there.
  b.onTap([&, g](Node self, const TapEvent&) mutable {
    ++calls;
    g.remove();
    self.setAlpha(0.5f);  // dead already: nothing happens
    return true;
  });
  e.tap(50, 50);
  e.tap(50, 50);
  EXPECT_EQ(calls, 1);
}

TEST_F(DisplayTest, TouchFocusKeepsTheRestOfTheTouch) {
  std::vector<std::string> got;
  Box a = d.rect(Group(), 100, 100);
  a.setPosition(50, 50);
  a.onTouch([&](Node self, const TouchEvent& ev) {
    got.push_back("a" + std::to_string(int(ev.phase)));
    // Focus sends the later events of this touch to `a` wherever the finger goes. It ends with the
    // touch: nobody clears it here, yet the next press reaches `b`. The digits in `got` are the
    // phase values, 0 for began, 1 for moved and 2 for the release.
    if (ev.phase == TouchPhase::Began) e.input().setFocus(self);
    return true;
  });
  Box b = d.rect(Group(), 100, 100);
  b.setPosition(300, 50);
  b.onTouch([&](Node, const TouchEvent& ev) {
    got.push_back("b" + std::to_string(int(ev.phase)));
    return true;
  });
  e.input().pointerDown(50, 50);
  e.input().pointerMove(300, 50);  // over b, but a has the focus
  e.input().pointerUp(300, 50);
  e.input().pointerDown(300, 50);
  e.input().pointerUp(300, 50);
  EXPECT_EQ(got, (std::vector<std::string>{"a0", "a1", "a2", "b0", "b2"}));
}

TEST_F(DisplayTest, TapIsMadeOnlyWhenTheFingerStaysPut) {
  int taps = 0;
  Box a = d.rect(Group(), 400, 400);
  a.setPosition(200, 200);
  a.onTap([&](Node, const TapEvent&) {
    ++taps;
    return true;
  });
  // A shift of 5 units each way still makes a tap. The second touch is released exactly where it
  // began but strayed 50 units on the way, so the path counts and not just the two end points.
  e.input().pointerDown(100, 100);
  e.input().pointerUp(105, 105);
  e.input().pointerDown(100, 100);
  e.input().pointerMove(150, 100);
  e.input().pointerUp(100, 100);
  EXPECT_EQ(taps, 1);
}

TEST_F(DisplayTest, TransitionsAreLinearCancellableAndEndWithTheirObject) {
  Box b = d.rect(Group(), 10, 10);
  b.setPosition(0, 0);
  int done = 0;
  // The delay is 500 ms and the move takes 1000. At 500 ms the start is read as x = 20, y = 0, so
  // halfway through, at 1000 ms, x is 20 + 80/2 = 60 and y is 25.
  auto h = e.transitions().to(b, TweenTo{.x = 100.f, .y = 50.f}, 1000, 500, [&] { ++done; });
  e.advance(400);
  b.setX(20);  // still in the delay: the start value is read when the delay ends
  e.advance(100);
  e.advance(500);
  // Brings the values up to the present time before they are read in the middle of the move.
  e.transitions().update();
  EXPECT_NEAR(b.x(), 60, 1e-3);
  EXPECT_NEAR(b.y(), 25, 1e-3);
  e.advance(500);
  EXPECT_EQ(b.x(), 100);
  EXPECT_EQ(done, 1);
  e.transitions().cancel(h);  // ended: nothing

  auto h2 = e.transitions().to(b, TweenTo{.x = 0.f}, 1000, 0, [&] { ++done; });
  e.advance(250);
  // Cancelling leaves the object where it has got to, a quarter of the way from 100 to 0, which is
  // 75, and the completion is not called.
  e.transitions().cancel(h2);
  e.advance(2000);
  EXPECT_NEAR(b.x(), 75, 1e-3);
  EXPECT_EQ(done, 1);

  e.transitions().to(b, TweenTo{.xScale = -1.f}, 1000, 0, [&] { ++done; });
  e.advance(300);
  // Removing the object drops its running transition too: no completion, and nothing left in the
  // count.
  b.remove();
  e.advance(2000);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(e.transitions().count(), 0u);
}

TEST_F(DisplayTest, TransitionOfAGoneOwnerEndsWithoutItsCompletion) {
  Box b = d.rect(Group(), 10, 10);
  int done = 0;
  auto owner = std::make_shared<Owner>("scene");
  {
    EventLoop::OwnerScope scope(e.loop(), owner);
    e.transitions().to(b, TweenTo{.x = 100.f}, 1000, 0, [&] { ++done; });
  }
  // The transition was started within the owner's scope and so belongs to it. Once the owner is
  // gone the move still runs to its target of 100, but the completion, which might use what the
  // owner held, is skipped.
  owner.reset();
  e.advance(1000);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(e.transitions().count(), 0u);
  EXPECT_EQ(b.x(), 100);
}

// The objects that take input, as a pointer aiming at them finds them: shown listeners only,
// topmost first with the system layer's first, each with the box of what it and its children draw
// (a sprite's drawn frame, a rotated object's whole turned box, cut to the clips above it); the
// middle of each box but a group's (which may fall between its children) hit-tests to it.
TEST_F(DisplayTest, InputTargetsAreTheShownListenersWithTheirBoxes) {
  auto sp = sheet(100, 100, {{0, 0, 1, 1}, {10, 10, 50, 50}});
  auto tapOn = [](Node n) { n.onTap([](Node, const TapEvent&) { return true; }); };
  auto touchOn = [](Node n) { n.onTouch([](Node, const TouchEvent&) { return true; }); };
  struct Case {
    const char* name;
    std::function<Node()> make;  // the object to be listed, or a dead handle for none
    Rect bounds;
    bool taps, touches;
  };
  // The lambdas build nothing until make() is called in the loop, so each case's objects are alone
  // on the stage during their turn. They capture by reference and must be run inside this test.
  const Case cases[] = {
      {"a box that takes taps", [&] { Box b = d.rect(Group(), 100, 50); b.setPosition(200, 100); tapOn(b); return b; },
       {150, 75, 100, 50}, true, false},
      {"touches and taps", [&] { Box b = d.rect(Group(), 20, 20); b.setPosition(10, 10); tapOn(b); touchOn(b); return b; },
       {0, 0, 20, 20}, true, true},
      {"hidden", [&] { Box b = d.rect(Group(), 20, 20); b.setVisible(false); tapOn(b); return Node(); }, {}, false, false},
      {"alpha 0", [&] { Box b = d.rect(Group(), 20, 20); b.setAlpha(0); tapOn(b); return Node(); }, {}, false, false},
      {"in a hidden group",
       [&] { Group g = d.group(Group()); g.setVisible(false); tapOn(d.rect(g, 20, 20)); return Node(); }, {}, false, false},
      {"no listener", [&] { d.rect(Group(), 20, 20); return Node(); }, {}, false, false},
      {"a group: its children's box",
       [&] {
         // The children cover 290 to 310 on both axes, and 390 to 410 across by 330 to 370 down.
         // The box around both is 120 x 80 from (290,290), though the group itself draws nothing.
         Group g = d.group(Group());
         g.setPosition(300, 300);
         d.rect(g, 20, 20).setPosition(0, 0);
         d.rect(g, 20, 40).setPosition(100, 50);
         touchOn(g);
         return g;
       },
       {290, 290, 120, 80}, false, true},
      {"cut to a clip",
       [&] {
         Group g = d.group(Group());
         g.setClip({0, 0, 100, 100});
         Box b = d.rect(g, 100, 100);
         b.setPosition(80, 50);  // 30..130 across, half outside
         tapOn(b);
         tapOn(d.rect(g, 10, 10));
         d.group(g);
         Box out = d.rect(g, 10, 10);
         out.setPosition(500, 500);  // wholly clipped away: not listed
         tapOn(out);
         return b;
       },
       {30, 0, 70, 100}, true, false},
      {"a sprite's drawn frame",
       [&] {
         Sprite s = d.sprite(Group(), sp, Sequence{"s", 1, 2, 200, 1});
         s.setPosition(550, 550);
         s.setFrame(2);
         tapOn(s);
         return s;
       },
       {510, 510, 50, 50}, true, false},
      {"a sprite on a blank frame",
       [&] { Sprite s = d.sprite(Group(), sp, Sequence{"s", 1, 2, 200, 1}); tapOn(s); return Node(); }, {}, false, false},
      {"turned by 90 degrees",
       [&] { Box b = d.rect(Group(), 100, 20); b.setPosition(700, 100); b.setRotation(90); tapOn(b); return b; },
       {690, 50, 20, 100}, true, false},
  };
  for (const Case& c : cases) {
    Node made = c.make();
    std::vector<InputTarget> targets = d.inputTargets();
    std::vector<InputTarget> listed;
    // A live handle picks out its own entries, since a case may list other objects too, as the
    // clipped group does. With a dead handle nothing at all may be listed.
    for (const InputTarget& t : targets)
      if (!made || t.node == made) listed.push_back(t);
    if (!made) {
      EXPECT_TRUE(targets.empty()) << c.name << ": " << targets.size() << " listed";
    } else {
      // One entry is expected even for an object with both kinds of listener: the two flags share
      // it.
      ASSERT_EQ(listed.size(), 1u) << c.name;
      const InputTarget& t = listed[0];
      EXPECT_NEAR(t.bounds.x, c.bounds.x, 0.01) << c.name;
      EXPECT_NEAR(t.bounds.y, c.bounds.y, 0.01) << c.name;
      EXPECT_NEAR(t.bounds.width, c.bounds.width, 0.01) << c.name;
      EXPECT_NEAR(t.bounds.height, c.bounds.height, 0.01) << c.name;
      EXPECT_EQ(t.taps, c.taps) << c.name;
      EXPECT_EQ(t.touches, c.touches) << c.name;
      const Point mid{t.bounds.x + t.bounds.width / 2, t.bounds.y + t.bounds.height / 2};
      std::vector<Node> hit = d.hitTest(mid, c.touches);
      // The middle of the group's box is (350,330), in the gap between its two children, so a hit
      // is not asked of groups.
      if (made.kind() != NodeKind::Group) {
        EXPECT_NE(std::find(hit.begin(), hit.end(), made), hit.end()) << c.name;
      }
    }
    // Objects made with an empty parent group land on the stage above child 0. Going from the last
    // index down keeps the remaining indices valid as children disappear.
    for (int i = d.stage().count() - 1; i >= 1; --i) d.stage().child(i).remove();  // all but the scene layer
    e.advance(1);
  }
  // Topmost first: the system layer, then the stage from its top down, a group after its children.
  Box low = d.rect(Group(), 10, 10);
  Group g = d.group(Group());
  Box inner = d.rect(g, 10, 10);
  Box sys = d.rect(d.systemLayer(), 10, 10);
  for (Node n : {Node(low), Node(g), Node(inner), Node(sys)}) tapOn(n);
  std::vector<Node> order;
  for (const InputTarget& t : d.inputTargets()) order.push_back(t.node);
  EXPECT_EQ(order, (std::vector<Node>{sys, inner, g, low}));
}
