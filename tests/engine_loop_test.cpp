/*
 * Checks the order and timing rules of the event loop and of the timers that run on it. Work is
 * queued with a delay in ms, and advanceTo moves a virtual clock, running what falls due on the
 * way, so no test waits in real time. Callbacks note their name or the time, and the tests compare
 * those notes.
 */
#include <gtest/gtest.h>

#include "engine/loop.h"
#include "engine/timers.h"

using eng::EventLoop;
using eng::Ms;

TEST(EventLoop, DeliversInDueOrderThenSchedulingOrder) {
  EventLoop loop;
  std::vector<std::string> got;
  loop.after(20, [&] { got.push_back("b20"); });
  loop.after(10, [&] { got.push_back("a10"); });
  loop.after(20, [&] { got.push_back("c20"); });
  loop.advanceTo(100);
  EXPECT_EQ(got, (std::vector<std::string>{"a10", "b20", "c20"}));
  // The clock goes on to the time asked for, past the last event at 20.
  EXPECT_EQ(loop.now(), 100);
}

TEST(EventLoop, NowIsTheDueTimeWhileAHandlerRuns) {
  EventLoop loop;
  std::vector<Ms> at;
  loop.after(1000, [&] {
    at.push_back(loop.now());
    // The delay counts from 1000, the time of the running event, not from the target 5000, and the
    // new event still runs within the same advance.
    loop.after(457, [&] { at.push_back(loop.now()); });
  });
  loop.advanceTo(5000);
  EXPECT_EQ(at, (std::vector<Ms>{1000, 1457}));
}

TEST(Timers, CancelCases) {
  struct Case {
    const char* name;
    bool cancelBefore;  // cancel before it is due
    bool cancelTwice;
    bool cancelAfterFire;
    int expectFires;
  };
  const Case cases[] = {
      {"not cancelled", false, false, false, 1},
      {"cancelled", true, false, false, 0},
      {"cancelled twice", true, true, false, 0},
      {"cancelled after it fired", false, false, true, 1},
  };
  for (const auto& c : cases) {
    EventLoop loop;
    eng::Timers timers(loop);
    int fires = 0;
    auto h = timers.after(100, [&] { ++fires; });
    if (c.cancelBefore) timers.cancel(h);
    if (c.cancelTwice) timers.cancel(h);
    loop.advanceTo(200);
    if (c.cancelAfterFire) timers.cancel(h);
    EXPECT_EQ(fires, c.expectFires) << c.name;
    // A handle is no longer pending once its timer has fired or been cancelled.
    EXPECT_FALSE(timers.pending(h)) << c.name;
  }
}

TEST(Timers, CancelledWhileDueInTheSameInstantDoesNotFire) {
  EventLoop loop;
  eng::Timers timers(loop);
  int late = 0;
  // Declared ahead because the first callback refers to it; it is filled in before the clock
  // moves.
  eng::TimerHandle second;
  timers.after(100, [&] { timers.cancel(second); });
  second = timers.after(100, [&] { ++late; });
  loop.advanceTo(100);
  EXPECT_EQ(late, 0);
}

TEST(EventLoop, DeferredWorkRunsAfterTheHandlerBeforeOtherEvents) {
  EventLoop loop;
  std::vector<std::string> got;
  loop.after(10, [&] {
    loop.defer([&] { got.push_back("deferred"); });
    // Also due at 10, but scheduled after "same instant", so it comes last.
    loop.after(0, [&] { got.push_back("next event"); });
    got.push_back("handler");
  });
  loop.after(10, [&] { got.push_back("same instant"); });
  loop.advanceTo(10);
  EXPECT_EQ(got, (std::vector<std::string>{"handler", "deferred", "same instant", "next event"}));
}

TEST(EventLoop, CallbacksOfAGoneOwnerAreDropped) {
  EventLoop loop;
  int calls = 0;
  auto owner = std::make_shared<eng::Owner>("scene");
  {
    EventLoop::OwnerScope scope(loop, owner);
    loop.after(10, [&] {
      ++calls;
      // Registered from within an owned callback: owned by the same owner.
      loop.after(10, [&] { ++calls; });
    });
  }
  loop.advanceTo(10);
  EXPECT_EQ(calls, 1);
  // The inner callback is due at 20, and it was registered after the scope had closed. It is
  // dropped, so ownership passed on from the callback that registered it.
  owner.reset();
  loop.advanceTo(100);
  EXPECT_EQ(calls, 1);
}
