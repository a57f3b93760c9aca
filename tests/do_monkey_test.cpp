// A child let loose on the Do section for ten minutes of virtual time: taps and drags on whatever
// listens, and anywhere, at random moments. Nothing may fail, and every road comes back to the
// section's start through the menu.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "do_world.h"

using apptest::centreOf;
using dotest::DoWorld;

TEST(DoMonkey, RunsCleanForTenMinutes) {
  DoWorld w;
  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto anywhere = [&] {
    return eng::Point{float(pick(int(app::W))), float(pick(int(app::H)))};
  };
  int visits = 0;
  while (w.e.now() < 10 * 60 * 1000) {
    if (w.current() == "menu" || w.current().empty()) {
      w.go(visits++ % 2 ? "quizIntro" : "dodragIntro");
      continue;
    }
    // The shown objects that take taps or touches, and the dialog's buttons when one is up.
    std::vector<eng::Point> targets;
    for (const eng::Node& n : w.objects())
      if ((n.hasTap() || n.hasTouch()) && dotest::shown(n) && n.kind() != eng::NodeKind::Group)
        targets.push_back(centreOf(n.contentBounds()));
    for (const eng::Rect& r : w.e.dialogs().buttons()) targets.push_back(centreOf(r));
    // Where a drop means something: the slots, drawn all but invisible.
    std::vector<eng::Point> slots;
    for (const eng::Node& n : w.pictures(dotest::asset("do_drag_circle.png"))) slots.push_back(centreOf(n.contentBounds()));
    auto somewhere = [&] { return targets.empty() || pick(4) == 0 ? anywhere() : targets[std::size_t(pick(int(targets.size())))]; };
    switch (pick(3)) {
      case 0:
        w.tap(somewhere());
        break;
      case 1:
        w.drag(somewhere(), somewhere());
        break;
      default:
        w.drag(somewhere(), slots.empty() ? anywhere() : slots[std::size_t(pick(int(slots.size())))]);
        break;
    }
    w.e.advance(pick(900));
  }
  EXPECT_GE(visits, 2);
  EXPECT_GE(w.at("scene show dodrag"), 0);
  EXPECT_GE(w.at("scene show quiz"), 0);
  EXPECT_EQ(w.count("error"), 0u) << ::testing::PrintToString(test::traceOf(w.e, "error"));
}
