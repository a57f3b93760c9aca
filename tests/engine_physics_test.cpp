// The physics world: start and stop, collision events, drag-follow, body removal, bodies coming
// to rest inside the screen, fixed steps on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

using namespace eng;

namespace {

struct World : ::testing::Test {
  test::TempDir dir;
  Engine e{test::headlessOptions(dir.path())};
  Physics& w = e.physics();
  std::vector<std::string> events;  // "listener: phase other"

  // A 100 x 100 object with a dynamic circle of radius 50 that a finger can drag by its centre.
  Box circle(const std::string& name, float x, float y, const BodyOptions& o = {}, float scale = 1) {
    Box b = e.display().rect(Group(), 100, 100);
    b.setName(name);
    b.setPosition(x, y);
    b.setScale(scale, scale);
    b.onTouch([this](Node self, const TouchEvent& t) {
      if (t.phase == TouchPhase::Began) {
        e.input().setFocus(self);
        w.setLinearVelocity(self, 0, 0);
        w.setAngularVelocity(self, 0);
      } else if (t.phase == TouchPhase::Moved) {
        self.setPosition(t.x, t.y);
      } else {
        e.input().clearFocus();
      }
      return true;
    });
    EXPECT_TRUE(w.addCircle(b, 50, o));
    listen(b);
    return b;
  }

  Box target(const std::string& name, float cx, float cy, float width, float height) {
    Box b = e.display().rect(Group(), width, height);
    b.setName(name);
    b.setPosition(cx, cy);
    b.setAlpha(0.01f);
    EXPECT_TRUE(w.addStaticBox(b));
    listen(b);
    return b;
  }

  void listen(Node n) {
    w.onCollision(n, [this](Node self, const CollisionEvent& ev) {
      events.push_back(self.name() + ": " + (ev.phase == CollisionPhase::Began ? "began " : "ended ") +
                       ev.other.name());
    });
  }

  // A finger pressing at `from` and moving through `path`, 50 ms a point; it stays down.
  void drag(Point from, const std::vector<Point>& path) {
    e.input().pointerDown(from.x, from.y);
    e.advance(50);
    for (Point p : path) {
      e.input().pointerMove(p.x, p.y);
      e.advance(50);
    }
  }

  std::vector<std::string> began() const {
    std::vector<std::string> out;
    for (const auto& s : events)
      if (s.find(": began ") != std::string::npos) out.push_back(s);
    return out;
  }
};

std::vector<Point> line(Point a, Point b, int n) {
  std::vector<Point> out;
  for (int i = 1; i <= n; ++i) out.push_back({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n});
  return out;
}

std::vector<std::string> concat2(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Point> concat(std::vector<Point> a, const std::vector<Point>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(World, StartAndStopAreTracedOnceEach) {
  w.start();
  w.start();
  EXPECT_TRUE(w.running());
  e.advance(100);
  w.stop();
  w.stop();
  EXPECT_FALSE(w.running());
  EXPECT_EQ(test::traceOf(e, "physics"), (std::vector<std::string>{"0 physics start", "100 physics stop"}));
  // A stopped world takes no bodies and does not step.
  Box b = e.display().rect(Group(), 10, 10);
  EXPECT_FALSE(w.addCircle(b, 5));
  EXPECT_EQ(e.trace().errors(), 1);
  auto steps = w.steps();
  e.advance(1000);
  EXPECT_EQ(w.steps(), steps);
}

// The lips picture at its home point; its target 300 units to the left, 40 x 20.
struct BeganCase {
  const char* what;
  std::vector<Point> path;  // finger positions after pressing the picture at (500, 300)
  bool stopFirst;
  float scale;
  std::vector<std::string> began;
};

TEST_F(World, BeganEventsReachBothPartiesOncePerTouch) {
  const Point home{500, 300}, onTarget{210, 300}, nearMiss{275, 300};
  const std::vector<std::string> once = {"lips: began lipsTarget", "lipsTarget: began lips"};
  const std::vector<BeganCase> cases = {
      {"dragged onto the target", line(home, onTarget, 6), false, 1, once},
      {"kept moving over the target", concat(line(home, onTarget, 6), line(onTarget, {190, 305}, 4)), false, 1,
       once},
      {"onto it, away and back", concat(concat(line(home, onTarget, 6), line(onTarget, home, 6)), line(home, onTarget, 6)),
       false, 1, concat2(once, once)},
      {"a near miss", line(home, nearMiss, 6), false, 1, {}},
      {"a near miss of a scaled-up picture (the radius ignores scale)", line(home, nearMiss, 6), false, 2, {}},
      {"a stopped world", line(home, onTarget, 6), true, 1, {}},
  };
  for (const BeganCase& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    e.trace().clear();
    w.start();
    w.setGravity(0, 0);
    Box pic = circle("lips", home.x, home.y, {}, c.scale);
    Box tgt = target("lipsTarget", 200, 300, 40, 20);
    if (c.stopFirst) w.stop();
    drag(home, c.path);
    e.input().pointerUp(c.path.back().x, c.path.back().y);
    e.advance(100);
    // Both parties are told, each of the other: the picture first, as its body came first.
    EXPECT_EQ(began(), c.began);
    EXPECT_EQ(test::traceOf(e, "collision").size(), c.began.size() / 2);
    w.stop();
    pic.remove();
    tgt.remove();
  }
}

TEST_F(World, BeganIsTracedWithBothNames) {
  w.start();
  w.setGravity(0, 0);
  circle("chest", 500, 300);
  target("lips", 200, 300, 40, 20);
  drag({500, 300}, line({500, 300}, {210, 300}, 6));
  auto lines = test::traceOf(e, "collision");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1), "collision began chest lips");
  // Two dynamic bodies touching tell each other too.
  events.clear();
  circle("pBoy", 210, 420);
  e.input().pointerMove(210, 340);
  e.advance(50);
  EXPECT_EQ(began(), (std::vector<std::string>{"chest: began pBoy", "pBoy: began chest"}));
}

TEST_F(World, NothingReachesAGoneOwnerOrAStoppedWorld) {
  w.start();
  w.setGravity(0, 0);
  Box pic = circle("lips", 500, 300);
  Box tgt = e.display().rect(Group(), 40, 20);
  tgt.setPosition(200, 300);
  w.addStaticBox(tgt);
  int calls = 0;
  {
    auto owner = std::make_shared<Owner>("gone");
    EventLoop::OwnerScope scope(e.loop(), owner);
    w.onCollision(tgt, [&](Node, const CollisionEvent&) { ++calls; });
  }
  drag({500, 300}, line({500, 300}, {210, 300}, 6));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(began(), (std::vector<std::string>{"lips: began "}));

  // A listener that stops the world: the other party hears nothing.
  e.input().pointerUp(210, 300);
  w.stop();
  pic.remove();
  tgt.remove();
  events.clear();
  w.start();
  w.setGravity(0, 0);
  pic = circle("lips", 500, 300);
  tgt = target("lips", 200, 300, 40, 20);
  w.onCollision(pic, [&](Node, const CollisionEvent&) { w.stop(); });
  drag({500, 300}, line({500, 300}, {210, 300}, 6));
  EXPECT_EQ(began(), std::vector<std::string>{});
  EXPECT_FALSE(w.running());
}

TEST_F(World, AWorldStopsOnceTheScreenThatStartedItIsGone) {
  auto screen = std::make_shared<Owner>("screen");
  {
    EventLoop::OwnerScope scope(e.loop(), screen);
    w.start();
  }
  EXPECT_TRUE(w.runningFor(screen.get()));
  EXPECT_FALSE(w.runningFor(nullptr));
  e.advance(100);
  screen.reset();
  e.advance(100);
  EXPECT_FALSE(w.running());
  EXPECT_EQ(test::traceOf(e, "physics stop").size(), 1u);
}

struct FollowCase {
  const char* what;
  Point velocity;  // given to the body before the step
  bool zeroAgain;  // set to zero again, as a touch's start does
  Point moveTo;    // the object's new position, set directly
  Point expected;  // where the object is after 1000 ms
};

TEST_F(World, ABodyFollowsItsObjectAndItsVelocitiesCanBeZeroed) {
  const std::vector<FollowCase> cases = {
      {"moved, at rest", {0, 0}, false, {700, 200}, {700, 200}},
      {"moved while moving: keeps its velocity", {60, 0}, false, {700, 200}, {760, 200}},
      {"velocity zeroed", {300, -200}, true, {400, 400}, {400, 400}},
  };
  for (const FollowCase& c : cases) {
    SCOPED_TRACE(c.what);
    w.start();
    w.setGravity(0, 0);
    Box pic = circle("pic", 400, 400);
    w.setLinearVelocity(pic, c.velocity.x, c.velocity.y);
    w.setAngularVelocity(pic, 90);
    e.advance(20);
    if (c.zeroAgain) {
      w.setLinearVelocity(pic, 0, 0);
      w.setAngularVelocity(pic, 0);
    }
    pic.setPosition(c.moveTo.x, c.moveTo.y);
    e.advance(1000);
    EXPECT_NEAR(pic.x(), c.expected.x, 2.0);
    EXPECT_NEAR(pic.y(), c.expected.y, 2.0);
    if (c.zeroAgain) {
      EXPECT_FLOAT_EQ(w.linearVelocity(pic).x, 0);
      float r = pic.rotation();
      e.advance(500);
      EXPECT_FLOAT_EQ(pic.rotation(), r);
    }
    w.stop();
    pic.remove();
  }
}

TEST_F(World, ADraggedBodyMeetsWhatLiesWhereItsObjectIs) {
  w.start();
  w.setGravity(0, 0);
  Box pic = circle("pic", 500, 300);
  target("wall", 800, 300, 40, 400);
  // Without a step in between, the object jumps across: the body is put there and touches.
  pic.setPosition(790, 300);
  e.advance(17);
  EXPECT_EQ(began(), (std::vector<std::string>{"pic: began wall", "wall: began pic"}));
  EXPECT_EQ(w.steps(), 1u);
}

// A static box covers its object's rectangle as drawn, whatever its anchor and scale: every
// object below covers x 780 to 820, y 100 to 500.
TEST_F(World, AStaticBoxCoversItsObjectsRectangle) {
  struct Case {
    const char* what;
    float width, height, anchorX, anchorY, scale, x, y;
  };
  const Case cases[] = {
      {"centred", 40, 400, 0.5f, 0.5f, 1, 800, 300},
      {"anchored at its top-left corner", 40, 400, 0, 0, 1, 780, 100},
      {"scaled twice", 20, 200, 0.5f, 0.5f, 2, 800, 300},
      {"anchored at the middle of its right edge, scaled", 20, 200, 1, 0.5f, 2, 820, 300},
  };
  for (const Case& c : cases) {
    for (float cx : {725.f, 735.f}) {  // 55 and 45 units from the rectangle's left edge
      SCOPED_TRACE(std::string(c.what) + (cx < 730 ? ", just apart" : ", just touching"));
      events.clear();
      w.start();
      w.setGravity(0, 0);
      Box wall = e.display().rect(Group(), c.width, c.height);
      wall.setName("wall");
      wall.setAnchor(c.anchorX, c.anchorY);
      wall.setScale(c.scale, c.scale);
      wall.setPosition(c.x, c.y);
      w.addStaticBox(wall);
      Box pic = circle("pic", 500, 480);
      pic.setPosition(cx, 480);
      e.advance(17);
      EXPECT_EQ(began().size(), cx < 730 ? 0u : 1u);
      w.stop();
      wall.remove();
      pic.remove();
    }
  }
}

enum class Removal { fromTimer, insideItsEvent, objectRemoved };

TEST_F(World, ARemovedBodyTakesPartInNothingMore) {
  const std::vector<std::pair<const char*, Removal>> cases = {
      {"removed from a 50 ms timer", Removal::fromTimer},
      {"removed inside its own event", Removal::insideItsEvent},
      {"its object removed", Removal::objectRemoved},
  };
  for (const auto& [what, how] : cases) {
    SCOPED_TRACE(what);
    events.clear();
    w.start();
    w.setGravity(0, 0);
    Box pic = circle("lips", 500, 300);
    Box tgt = target("lips", 200, 300, 40, 20);
    Box other = target("chest", 200, 450, 40, 20);
    bool removed = false;
    w.onCollision(tgt, [&, how = how](Node, const CollisionEvent& ev) {
      events.push_back(std::string("lips: ") + (ev.phase == CollisionPhase::Began ? "began " : "ended ") +
                       ev.other.name());
      if (ev.phase != CollisionPhase::Began || removed) return;
      removed = true;
      if (how == Removal::fromTimer)
        e.timers().after(50, [&] { w.removeBody(pic); });
      else if (how == Removal::insideItsEvent)
        w.removeBody(pic);
      else
        e.timers().after(50, [&] { pic.remove(); });
    });
    drag({500, 300}, line({500, 300}, {210, 300}, 6));
    e.advance(100);
    EXPECT_FALSE(w.hasBody(pic));
    ASSERT_EQ(began().size(), 2u);
    // Dragged on over the other target, away and back: nothing more.
    drag({210, 300}, concat(line({210, 300}, {210, 450}, 4), line({210, 450}, {210, 300}, 4)));
    e.input().pointerUp(210, 300);
    e.advance(100);
    EXPECT_EQ(began().size(), 2u);
    if (how != Removal::objectRemoved) {
      // The object stays where the drag left it, free of the world.
      EXPECT_FLOAT_EQ(pic.x(), 210);
      EXPECT_FLOAT_EQ(pic.y(), 300);
    }
    w.removeBody(pic);  // removing twice does nothing
    w.stop();
    pic.remove();
    tgt.remove();
    other.remove();
  }
  EXPECT_EQ(e.trace().errors(), 0);
}

struct RestCase {
  const char* what;
  Point resting;         // where the resting picture lies
  std::vector<Point> path;  // the dragged picture's way, from (300, 300)
  Point push;            // velocity the push leaves on the resting picture (a fling)
  float within;          // the resting picture ends within this distance of where it lay
};

TEST_F(World, APushedPictureComesToRestNearbyAndOnScreen) {
  const Rect screen{0, 0, 1024, 768};
  const std::vector<RestCase> cases = {
      {"brushed in passing", {500, 330}, line({300, 300}, {700, 300}, 8), {0, 0}, 150},
      {"pushed and flung", {500, 300}, line({300, 300}, {430, 300}, 4), {1500, 0}, 500},
      {"flung towards the right edge", {950, 300}, line({300, 300}, {880, 300}, 10), {3000, 0}, 100},
      {"flung towards the top", {500, 100}, line({300, 300}, {480, 170}, 6), {400, -3000}, 160},
  };
  for (const RestCase& c : cases) {
    SCOPED_TRACE(c.what);
    w.start();
    w.setGravity(0, 0);
    w.setBounds(screen);
    const BodyOptions damped{1, 0, 4, 4, false};
    Box dragged = circle("dragged", 300, 300, damped);
    Box resting = circle("resting", c.resting.x, c.resting.y, damped);
    drag({300, 300}, c.path);
    if (c.push.x != 0 || c.push.y != 0) w.setLinearVelocity(resting, c.push.x, c.push.y);
    e.input().pointerUp(c.path.back().x, c.path.back().y);
    dragged.setPosition(300, 650);  // out of the way
    for (int i = 0; i < 300; ++i) {
      e.advance(10);
      ASSERT_GE(resting.x(), 50 - 0.01f);
      ASSERT_LE(resting.x(), 1024 - 50 + 0.01f);
      ASSERT_GE(resting.y(), 50 - 0.01f);
      ASSERT_LE(resting.y(), 768 - 50 + 0.01f);
    }
    Point v = w.linearVelocity(resting);
    EXPECT_LT(std::hypot(v.x, v.y), 1.0f);
    EXPECT_LT(std::hypot(resting.x() - c.resting.x, resting.y() - c.resting.y), c.within);
    w.stop();
    dragged.remove();
    resting.remove();
  }
}

TEST_F(World, StepsFollowTheVirtualClockWhateverTheChunks) {
  auto fallFor = [&](const std::vector<Ms>& chunks) {
    w.start();
    Box b = circle("ball", 100, 100);
    for (Ms c : chunks) e.advance(c);
    float y = b.y();
    w.stop();
    b.remove();
    return y;
  };
  float once = fallFor({1000});
  float bits = fallFor(std::vector<Ms>(1000, 1));
  EXPECT_GT(once, 100 + 0.5f * 9.8f * Physics::kUnitsPerMetre * 0.8f);  // it fell, about g t² / 2
  EXPECT_FLOAT_EQ(once, bits);
  EXPECT_EQ(w.steps(), 60u);
}

}  // namespace
