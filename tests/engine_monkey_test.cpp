// The monkey of the runner: its run time, where it taps and drags, what fails it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runner.h"
#include "harness.h"

namespace {

// A headless engine with a 1024 x 768 content area on its whole screen.
struct Screen {
  explicit Screen(std::FILE* sink = nullptr) : e(options(docs.path(), sink)) { e.configure(eng::LaunchConfig{}); }
  static eng::EngineOptions options(const std::string& documents, std::FILE* sink) {
    eng::EngineOptions o = test::headlessOptions(documents, "iPad", 768, 1024);
    o.traceSink = sink;
    return o;
  }
  // A small box at (x, y) counting the taps or touch beginnings it gets.
  void counter(float x, float y, bool touch, int& count) {
    eng::Box b = e.display().rect(eng::Group(), 16, 16);
    b.setPosition(x, y);
    if (touch)
      b.onTouch([&count](eng::Node, const eng::TouchEvent& t) {
        count += t.phase == eng::TouchPhase::Began;
        return true;
      });
    else
      b.onTap([&count](eng::Node, const eng::TapEvent&) {
        ++count;
        return true;
      });
  }

  test::TempDir docs;
  eng::Engine e;
};

std::vector<std::string> tapLines(eng::Engine& e) { return test::traceOf(e, "tap "); }

}  // namespace

// A run time is whole milliseconds of virtual time, rounded; one that rounds to nothing, or
// beyond a week, or no number at all is refused with one message, by the option and the program.
TEST(MonkeyTime, ADurationThatRoundsToNothingIsRefused) {
  struct Case {
    const char* value;
    std::optional<eng::Ms> ms;  // none: refused
  };
  const Case cases[] = {
      {"1e-300", std::nullopt}, {"0.0004", std::nullopt},  {"0", std::nullopt},
      {"-1", std::nullopt},     {"-0.001", std::nullopt},  {"inf", std::nullopt},
      {"nan", std::nullopt},    {"604801", std::nullopt},  {"604800.0006", std::nullopt},
      {"0.001", 1},             {"0.0016", 2},             {"1e-3", 1},
      {"60", 60000},            {"604800", eng::kMaxRunTime},
  };
  const std::string message =
      "--monkey takes a number of seconds from 0.001 to 604800 (it runs whole milliseconds of virtual time)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string error;
    std::optional<eng::RunOptions> o = eng::parseRunOptions({"--monkey", c.value}, error);
    ASSERT_EQ(o.has_value(), c.ms.has_value()) << error;
    if (o) {
      EXPECT_EQ(eng::monkeyTime(o->monkeySeconds), c.ms);
      EXPECT_TRUE(o->engine.headless);
    } else {
      EXPECT_EQ(error, message);
      test::TempDir docs;
      test::ProgramRun r = test::runProgram("--headless --documents " + docs.path() + " --monkey " + c.value);
      EXPECT_EQ(r.exit, 2);
      EXPECT_EQ(r.out, "picturebook: " + message + "\n");
    }
  }
  // Called directly with such a time, the monkey refuses to run too.
  test::TempDir docs;
  eng::Engine e(test::headlessOptions(docs.path()));
  std::string error;
  EXPECT_EQ(eng::runMonkey(e, 0.0004, 1, error), 1);
  EXPECT_EQ(e.now(), 0);
  EXPECT_EQ(error, "monkey: the run time must be from 0.001 to 604800 seconds");
}

// Half its taps and touches go to the shown objects that take them: two 16 x 16 boxes on a
// 1024 x 768 screen, which taps anywhere would meet a few times in ten thousand, get many.
TEST(Monkey, AimsAShareOfItsInputAtTheObjectsThatTakeIt) {
  Screen s;
  int taps = 0, touches = 0;
  s.counter(900, 700, false, taps);
  s.counter(100, 100, true, touches);
  std::string error;
  ASSERT_EQ(eng::runMonkey(s.e, 120, 5, error), 0) << error;
  const std::size_t all = tapLines(s.e).size();
  EXPECT_GE(all, 40u);
  EXPECT_GE(taps, int(all / 4));
  EXPECT_GE(touches, 5);
  EXPECT_GE(s.e.now(), 120000);
  EXPECT_LE(s.e.now(), 121000);
}

// The same seed gives the same run; another seed another one.
TEST(Monkey, IsSeeded) {
  auto run = [](std::uint64_t seed) {
    Screen s;
    int taps = 0;
    s.counter(500, 400, false, taps);
    std::string error;
    EXPECT_EQ(eng::runMonkey(s.e, 30, seed, error), 0) << error;
    return tapLines(s.e);
  };
  const std::vector<std::string> first = run(9);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(run(9), first);
  EXPECT_NE(run(10), first);
}

// Every error line since the engine was built fails the run, named by the first: one traced
// before the monkey starts (as start-up's are) stops it at once, one traced on the way at once.
TEST(Monkey, FailsOnTheFirstErrorLineSinceTheEngineWasBuilt) {
  struct Case {
    const char* name;
    bool before;
    std::string expect;
  };
  const Case cases[] = {
      {"before the run", true, "monkey: 0 error a picture is broken (the first of 2 error lines)"},
      {"during the run", false, "monkey: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines written to a sink are not kept: the first error is remembered all the same.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink(std::tmpfile(), &std::fclose);
    Screen s(sink.get());
    eng::Engine& f = s.e;
    if (c.before) {
      f.error("a picture is broken");
      f.error("and another");
    } else {
      eng::Box b = f.display().rect(eng::Group(), 1024, 768);  // every tap meets it
      b.setPosition(512, 384);
      b.onTap([&f](eng::Node, const eng::TapEvent& t) {
        f.error("tapped at " + std::to_string(int(t.x)));
        return true;
      });
    }
    const eng::Ms t0 = f.now();
    std::string error;
    EXPECT_EQ(eng::runMonkey(f, 60, 3, error), 1);
    EXPECT_EQ(error.rfind(c.expect, 0), 0u) << error;
    if (c.before) {
      EXPECT_EQ(f.now(), t0);
    } else {
      EXPECT_NE(error.find(" error tapped at "), std::string::npos) << error;
      EXPECT_EQ(error.find("the first of"), std::string::npos) << error;
      EXPECT_LT(f.now(), t0 + 60000);
    }
  }
}
