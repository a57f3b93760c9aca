// The scroll view (by drag and by mouse wheel), clipped groups and wrapped text.
#include <gtest/gtest.h>

#include "harness.h"

using namespace eng;

namespace {

class ScrollTest : public ::testing::Test {
 protected:
  test::TempDir docs;
  Engine e{test::headlessOptions(docs.path())};
  Display& d = e.display();

  // A page of `count` boxes of 100 x 200 stacked from y = 0, in a view of 400 x 600 at (100, 50)
  // keeping 50 above the first and 100 below the last.
  ScrollView page(int count, std::vector<Box>* items = nullptr) {
    ScrollView v = e.scrollView(Group(), {100, 50, 400, 600, 50, 100});
    for (int i = 0; i < count; ++i) {
      Box b = d.rect(v, 100, 200);
      b.setAnchor(0, 0);
      b.setPosition(50, float(i * 200));
      b.setFill({0, 0, 0, 1});
      if (items) items->push_back(b);
    }
    return v;
  }
  void drag(float x, float y1, float y2) { test::drag(e, x, y1, y2); }
};

}  // namespace

TEST_F(ScrollTest, LimitsKeepThePaddingAboveTheFirstItemAndBelowTheLast) {
  std::vector<Box> items;
  ScrollView v = page(10, &items);  // a 2000-unit page: range 50 + 2000 + 100 - 600
  EXPECT_FLOAT_EQ(v.scrollRange(), 1550);
  struct Case {
    float dragBy;  // finger movement, upwards negative
    float scrollY;
  };
  const Case cases[] = {
      {+300, 0},      // at the top already: stays
      {-400, 400},    // scrolls 1:1
      {-5000, 1550},  // stops at the end
      {+200, 1350},   // and back
      {+9000, 0},     // stops at the top
  };
  for (const Case& c : cases) {
    drag(300, 400, 400 + c.dragBy);  // on empty space of the view, beside the items
    EXPECT_FLOAT_EQ(v.scrollY(), c.scrollY) << c.dragBy;
  }
  EXPECT_FLOAT_EQ(items.front().contentBounds().top(), 50 + 50);  // view top + padding
  v.scrollTo(1e9f);
  EXPECT_FLOAT_EQ(items.back().contentBounds().bottom() + 100, 50 + 600);
  // The view's own bounds are its rectangle, whatever the page holds.
  Rect b = v.contentBounds();
  EXPECT_FLOAT_EQ(b.height, 600);
  EXPECT_FLOAT_EQ(b.width, 400);
  // A short page does not scroll.
  ScrollView shortPage = page(1);
  EXPECT_FLOAT_EQ(shortPage.scrollRange(), 0);
}

TEST_F(ScrollTest, TapOnAnItemAfterAScrollAndNoTapFromADrag) {
  std::vector<Box> items;
  ScrollView v = page(10, &items);
  std::vector<int> tapped;
  for (int i = 0; i < int(items.size()); ++i)
    items[std::size_t(i)].onTap([&tapped, i](Node, const TapEvent&) { return tapped.push_back(i), true; });
  drag(200, 500, 100);  // starts on item 2: a drag, no tap
  EXPECT_TRUE(tapped.empty());
  EXPECT_FLOAT_EQ(v.scrollY(), 400);
  // Item 3 spans page y 600..800: on screen 50 + 50 - 400 + 600 = 300 .. 500.
  e.tap(200, 310);
  EXPECT_EQ(tapped, std::vector<int>{3});
  // Item 0 is now above the view: a tap where it lies is clipped away.
  EXPECT_LT(items[0].contentBounds().bottom(), 50);
  e.tap(200, 40);
  EXPECT_EQ(tapped, std::vector<int>{3});
  // Covered by something drawn above the view, the page keeps its place.
  Box overlay = d.rect(Group(), 1024, 768);
  overlay.setAnchor(0, 0);
  overlay.onTap([](Node, const TapEvent&) { return true; });
  overlay.onTouch([](Node, const TouchEvent&) { return true; });
  drag(200, 500, 100);
  EXPECT_FLOAT_EQ(v.scrollY(), 400);
  overlay.remove();
  e.advance(1);
  // Removing the view removes its page.
  v.remove();
  EXPECT_FALSE(items[3].alive());
}

// The wheel moves the view under the pointer 60 units a notch, fractions of a notch by their
// part, within the limits of a drag.
TEST_F(ScrollTest, WheelScrollsByNotchesWithinTheLimits) {
  std::vector<Box> items;
  ScrollView v = page(10, &items);  // range 1550
  items[2].onTap([](Node, const TapEvent&) { return true; });
  struct Case {
    float x, y;  // the pointer
    float notches;
    float scrollY;
  };
  const Case cases[] = {
      {300, 400, +1, 0},         // at the top already: stays
      {300, 400, -1, 60},        // one notch towards the user scrolls down a step
      {300, 400, -2.5f, 210},    // several notches at once
      {300, 400, -0.25f, 225},   // a smooth wheel's fraction
      {200, 500, -1, 285},       // over an item that takes taps: still the page
      {300, 400, +1, 225},       // and back
      {300, 400, -1000, 1550},   // stops at the end
      {300, 400, -1, 1550},      // and stays there
      {300, 400, +1000, 0},      // stops at the top
      {300, 400, 0, 0},          // no turn
      {300, 40, -1, 0},          // above the view: nothing scrollable
      {600, 400, -1, 0},         // beside it
      {300, 660, -1, 0},         // below it
  };
  for (const Case& c : cases) {
    e.input().wheel(c.x, c.y, c.notches);
    EXPECT_FLOAT_EQ(v.scrollY(), c.scrollY) << c.x << "," << c.y << " by " << c.notches;
  }
  EXPECT_FLOAT_EQ(items.front().contentBounds().top(), 50 + 50);
}

// Only the view under the pointer moves; a cover that takes touches, or an alert, keeps the wheel
// from what lies beneath; a drag in progress goes on from where the wheel left the page.
TEST_F(ScrollTest, WheelReachesOnlyTheViewUnderThePointer) {
  ScrollView left = page(10);  // x 100..500
  ScrollView right = e.scrollView(Group(), {520, 50, 400, 600, 0, 0});
  for (int i = 0; i < 5; ++i) {
    Box b = d.rect(right, 100, 300);
    b.setAnchor(0, 0);
    b.setPosition(0, float(i * 300));
  }
  e.input().wheel(700, 300, -2);
  EXPECT_FLOAT_EQ(right.scrollY(), 120);
  EXPECT_FLOAT_EQ(left.scrollY(), 0);
  e.input().wheel(300, 300, -1);
  EXPECT_FLOAT_EQ(left.scrollY(), 60);
  EXPECT_FLOAT_EQ(right.scrollY(), 120);

  // A cover over the left view that takes touches (as a pop-up's backdrop does).
  Box cover = d.rect(Group(), 450, 700);
  cover.setAnchor(0, 0);
  cover.onTouch([](Node, const TouchEvent&) { return true; });
  e.input().wheel(300, 300, -1);
  EXPECT_FLOAT_EQ(left.scrollY(), 60);
  e.input().wheel(700, 300, -1);  // the right view is not covered
  EXPECT_FLOAT_EQ(right.scrollY(), 180);
  cover.remove();

  // An alert is up: nothing beneath it scrolls, wherever the pointer is.
  e.dialogs().alert("Title", "Message", {"OK"});
  for (Point p : {Point{300, 300}, Point{700, 300}, Point{300, 600}}) e.input().wheel(p.x, p.y, -1);
  EXPECT_FLOAT_EQ(left.scrollY(), 60);
  EXPECT_FLOAT_EQ(right.scrollY(), 180);
  ASSERT_TRUE(e.dialogs().press(1));
  e.input().wheel(300, 300, -1);
  EXPECT_FLOAT_EQ(left.scrollY(), 120);

  // Wheeled while the finger is down, then dragged: the wheel's step is kept.
  e.input().pointerDown(300, 400);
  e.input().pointerMove(300, 350);  // a drag of 50 upwards: 170
  e.input().wheel(300, 350, -1);    // 230
  e.input().pointerMove(300, 300);  // 100 from the start: 120 + 60 + 100
  e.input().pointerUp(300, 300);
  EXPECT_FLOAT_EQ(left.scrollY(), 280);
}

// The window's driver turns SDL's wheel events into wheel turns at the pointer's content point,
// with smooth wheels' fractions; a flipped event's values are the user's chosen direction already.
TEST(WindowWheel, SdlWheelEventsScrollTheViewUnderThePointer) {
  test::TempDir docs;
  Engine e(test::windowedOptions(docs.path()));
  ScrollView v = e.scrollView(Group(), {100, 50, 400, 600, 0, 0});
  for (int i = 0; i < 10; ++i) {
    Box b = e.display().rect(v, 100, 200);
    b.setAnchor(0, 0);
    b.setPosition(50, float(i * 200));
  }
  ASSERT_TRUE(e.openWindow());
  const test::OpenWindow w(e);
  ASSERT_NE(w.window, nullptr);
  struct Case {
    Point at;  // content units
    Uint32 direction;
    int y;
    float preciseY;
    float scrollY;
  };
  const Case cases[] = {
      {{300, 300}, SDL_MOUSEWHEEL_NORMAL, -1, -1, 60},
      {{300, 300}, SDL_MOUSEWHEEL_NORMAL, -3, -3, 240},
      {{300, 300}, SDL_MOUSEWHEEL_NORMAL, 0, -0.5f, 270},   // a smooth wheel
      {{300, 300}, SDL_MOUSEWHEEL_FLIPPED, 1, 1, 210},      // natural scrolling, as given
      {{300, 300}, SDL_MOUSEWHEEL_FLIPPED, -1, -1, 270},
      {{700, 300}, SDL_MOUSEWHEEL_NORMAL, -1, -1, 270},     // beside the view
  };
  for (const Case& c : cases) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.windowID = w.id();
    ev.wheel.direction = c.direction;
    ev.wheel.y = c.y;
    ev.wheel.preciseY = c.preciseY;
    ev.wheel.mouseX = w.x(c.at);
    ev.wheel.mouseY = w.y(c.at);
    SDL_WarpMouseInWindow(w.window, ev.wheel.mouseX, ev.wheel.mouseY);  // where an older SDL reads it
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
    e.advance(20);  // a window turn reads the event
    EXPECT_FLOAT_EQ(v.scrollY(), c.scrollY) << c.at.x << "," << c.at.y << " by " << c.preciseY;
  }
  e.closeWindow();
}

TEST_F(ScrollTest, ClipLimitsDrawingAndTheProbe) {
  Box under = d.rect(Group(), 1024, 768);
  under.setAnchor(0, 0);
  under.setFill({1, 1, 1, 1});
  ScrollView v = page(10);
  v.scrollTo(0);
  // Inside the view on an item: the item, the view's own area, what lies beneath.
  EXPECT_EQ(e.probe(200, 120), (std::vector<std::string>{"rect", "scroll", "rect"}));
  // Inside the view beside the items: the view's area.
  EXPECT_EQ(e.probe(400, 120), (std::vector<std::string>{"scroll", "rect"}));
  // Below the view, where item 3 would lie unclipped (page y 600..800, screen 700..900).
  EXPECT_EQ(e.probe(200, 700), std::vector<std::string>{"rect"});
  Image shot = e.capture({150, 640, 10, 20});  // across the view's bottom edge at 650
  ASSERT_EQ(shot.height(), 20);
  auto px = [&](int y) { return shot.rgba()[std::size_t(y * shot.width() + 5) * 4 + 1]; };  // green
  EXPECT_EQ(px(5), 0);     // the black item inside the view
  EXPECT_EQ(px(15), 255);  // the white background below it
}

TEST_F(ScrollTest, WrappedTextMeasuresItsHeight) {
  TextStyle st{"Tahoma Normal", 23, 300};
  Text one = d.text(Group(), "Short", st);
  float line = one.height();
  ASSERT_GT(line, 0);
  EXPECT_FLOAT_EQ(one.width(), 300);
  struct Case {
    std::string text;
    int minLines, maxLines;
  };
  const Case cases[] = {
      {"", 1, 1},
      {"One two three", 1, 1},
      {"A paragraph long enough that it cannot fit on one line of three hundred units and so wraps "
       "over several lines of the same height",
       3, 8},
      {"Two\nlines", 2, 2},
  };
  for (const Case& c : cases) {
    Text t = d.text(Group(), c.text, st);
    float lines = t.height() / line;
    EXPECT_NEAR(lines, std::round(lines), 0.01) << c.text;
    EXPECT_GE(lines, c.minLines) << c.text;
    EXPECT_LE(lines, c.maxLines) << c.text;
  }
  // Laid out one below the other from the top-left corner, as a page does.
  Text a = d.text(Group(), cases[2].text, st);
  a.setAnchor(0, 0);
  a.setPosition(50, 10);
  Text b = d.text(Group(), "Next", st);
  b.setAnchor(0, 0);
  b.setPosition(50, a.contentBounds().bottom() + 15);
  EXPECT_FLOAT_EQ(b.contentBounds().top(), 10 + a.height() + 15);
  // A font that does not exist falls back to the free one.
  Text missing = d.text(Group(), "Fallback", TextStyle{"No Such Font At All", 23, 300});
  EXPECT_GT(missing.height(), 0);
  EXPECT_TRUE(test::traceOf(e, "error").empty());
}
