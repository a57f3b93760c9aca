/*
 * Checks the order of scene events and the lifetime of scenes by running a real engine and
 * comparing a shared log. Each test registers scenes by id, may attach a reaction to their events
 * through setup, and then switches inside e.start. Scenes write their show, hide and destruction
 * to the log, so one vector comparison covers both order and omissions.
 */
#include <gtest/gtest.h>

#include "harness.h"

using namespace eng;

namespace {

// A scene that logs its events and can be told what to do on each.
struct LogScene : Scene {
  std::vector<std::string>* log;
  std::string name;
  // The flag is true for show and false for hide. It is called after the event is logged, so
  // whatever it triggers appears later in the log.
  std::function<void(Phase, bool)> act;
  LogScene(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  ~LogScene() override { log->push_back(name + " destroyed"); }
  void show(Phase p, Group) override {
    log->push_back(name + (p == Phase::Will ? " show will" : " show did"));
    if (act) act(p, true);
  }
  void hide(Phase p, Group) override {
    log->push_back(name + (p == Phase::Will ? " hide will" : " hide did"));
    if (act) act(p, false);
  }
};

class ScenesTest : public ::testing::Test {
 protected:
  test::TempDir docs;
  std::vector<std::string> log;  // outlives the engine: scenes log their destruction
  // Looked up by id when a scene is made, not when it is added, so a test may fill it after add
  // but must do so before the first go.
  std::map<std::string, std::function<void(LogScene&)>> setup;
  // Declared last and so destroyed first, while the log, the setup map and the folder still exist.
  Engine e{test::headlessOptions(docs.path())};

  void add(const std::string& id) {
    e.scenes().add(id, [this, id] {
      auto s = std::make_unique<LogScene>(&log, id);
      if (setup.count(id)) setup[id](*s);
      return s;
    });
  }
  // The switch is requested inside a handler and carried out once that handler ends, so tests can
  // check the result as soon as go returns.
  void go(const std::string& id) {
    e.start([&] { e.scenes().switchTo(id); });
  }
};

}  // namespace

TEST_F(ScenesTest, SwitchOrderAndSelfRemovalDuringHide) {
  add("a");
  add("b");
  // a removes itself on its hide "will": it gets no "did".
  setup["a"] = [this](LogScene& s) {
    s.act = [this](Phase p, bool show) {
      if (!show && p == Phase::Will) {
        e.scenes().removeHidden();
        e.scenes().remove("a");
      }
    };
  };
  go("a");
  go("b");
  e.advance(1);
  // Removing "a" in the middle of the switch does not disturb "b": it still gets both show events,
  // and "a" is destroyed only after them.
  EXPECT_EQ(log, (std::vector<std::string>{"a show will", "a show did", "a hide will", "b show will", "b show did",
                                           "a destroyed"}));
  EXPECT_FALSE(e.scenes().loaded("a"));
  EXPECT_EQ(e.scenes().current(), "b");
}

TEST_F(ScenesTest, HiddenSceneStaysUntilRemovedAndComesBackUnchanged) {
  add("a");
  add("b");
  go("a");
  go("b");
  EXPECT_TRUE(e.scenes().loaded("a"));
  go("a");  // loaded: shown again without being made afresh
  EXPECT_EQ(std::count(log.begin(), log.end(), "a destroyed"), 0);
  // By now "b" is the hidden scene, so it goes and the shown "a" stays.
  e.start([&] { e.scenes().removeHidden(); });
  EXPECT_FALSE(e.scenes().loaded("b"));
  EXPECT_TRUE(e.scenes().loaded("a"));
}

TEST_F(ScenesTest, SwitchRequestedInAHandlerRunsAfterIt) {
  add("a");
  add("b");
  go("a");
  std::vector<std::string> order;
  e.start([&] {
    e.scenes().switchTo("b");
    order.push_back(e.scenes().current());
  });
  EXPECT_EQ(order, (std::vector<std::string>{"a"}));
  EXPECT_EQ(e.scenes().current(), "b");
}

TEST_F(ScenesTest, CallbacksOfARemovedSceneAreDropped) {
  add("a");
  add("b");
  int late = 0;
  setup["a"] = [&](LogScene& s) {
    s.act = [&](Phase p, bool show) {
      if (show && p == Phase::Will) {
        // Both timer sources are used while the scene is being shown, so both callbacks belong to
        // it. Advancing 1000 ms passes their 500 ms, and late would reach 2 if they outlived the
        // scene.
        e.timers().after(500, [&] { ++late; });
        e.loop().after(500, [&] { ++late; });
      }
      if (!show && p == Phase::Will) e.scenes().remove("a");
    };
  };
  go("a");
  go("b");
  e.advance(1000);
  EXPECT_EQ(late, 0);
}

TEST_F(ScenesTest, OverlayLeavesTheSceneBeneathAlone) {
  add("page");
  add("sheet");
  setup["sheet"] = [this](LogScene& s) {
    s.act = [this](Phase p, bool show) {
      if (!show && p == Phase::Will) e.scenes().remove("sheet");
    };
  };
  go("page");
  e.start([&] { e.scenes().showOverlay("sheet"); });
  e.start([&] { e.scenes().hideOverlay(); });
  // The page gets no hide events while covered. The sheet has no "hide did" because it removes
  // itself on "will".
  EXPECT_EQ(log, (std::vector<std::string>{"page show will", "page show did", "sheet show will", "sheet show did",
                                           "sheet hide will", "sheet destroyed"}));
  EXPECT_TRUE(e.scenes().loaded("page"));
  EXPECT_EQ(e.scenes().current(), "page");
}

TEST_F(ScenesTest, UnknownSceneIsAnErrorAndNothingChanges) {
  add("a");
  go("a");
  go("nowhere");
  EXPECT_EQ(e.scenes().current(), "a");
  EXPECT_EQ(e.trace().errors(), 1);
}

TEST_F(ScenesTest, TraceNamesLeaveThePrefixOut) {
  e.scenes().setNamePrefix("scene.");
  add("scene.menu");
  go("scene.menu");
  // Only the trace drops the prefix; adding and switching still take the full id.
  EXPECT_EQ(test::traceOf(e, "scene"), (std::vector<std::string>{"0 scene show menu"}));
}
