// A headless app world for the shell's tests: an engine for one device, launched as start-up
// launches it (device class, content area, stage metrics, a fresh settings record).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"
#include "app/startup.h"
#include "engine/runner.h"
#include "harness.h"

namespace apptest {

// A device of each class, with the screen such a device commonly has (upright pixels).
struct Device {
  app::DeviceClass cls;
  const char* model;
  int pixelW;
  int pixelH;
};

inline const app::ByClass<Device>& devices() {
  static const app::ByClass<Device> d = {{
      {app::DeviceClass::ipad, "iPad", 768, 1024},
      {app::DeviceClass::iphoneTall, "iPhone", 640, 1136},
      {app::DeviceClass::otherUpTo800, "Android", 480, 800},
      {app::DeviceClass::otherUpTo860, "Android", 480, 854},
      {app::DeviceClass::otherUpTo960, "Android", 540, 960},
      {app::DeviceClass::otherOver960, "Android", 1080, 1920},
      {app::DeviceClass::iphoneOther, "iPhone", 640, 960},
  }};
  return d;
}

class World {
 public:
  explicit World(const Device& d = devices()[0]) : World(d.model, d.pixelW, d.pixelH) {}
  // The same device with further options of its own (platform name, target store, services).
  World(const Device& d, const std::function<void(eng::EngineOptions&)>& options)
      : World(d.model, d.pixelW, d.pixelH, options) {}
  World(const std::string& model, int pixelW, int pixelH, const std::function<void(eng::EngineOptions&)>& options = {})
      : engine_(withOptions(test::headlessOptions(docs_.path(), model, pixelW, pixelH), options)) {
    app::configureLaunch(engine_);
    app::resetData();
    app::setStageMetrics(engine_.stage());
  }
  eng::Engine& engine() { return engine_; }
  const std::string& documents() const { return docs_.path(); }

 private:
  static eng::EngineOptions withOptions(eng::EngineOptions o, const std::function<void(eng::EngineOptions&)>& options) {
    if (options) options(o);
    return o;
  }
  test::TempDir docs_;
  eng::Engine engine_;
};

// Every object under a node, bottom first.
inline void collect(eng::Node n, std::vector<eng::Node>& out) {
  out.push_back(n);
  if (n.kind() != eng::NodeKind::Group) return;
  eng::Group g(n.shared());
  for (int i = 0; i < g.count(); ++i) collect(g.child(i), out);
}

// The first node named `name` in the tree below `g` (not `g` itself), depth first; none when there is none.
inline eng::Node findNamed(eng::Group g, const std::string& name) {
  for (int i = 0; i < g.count(); ++i) {
    eng::Node c = g.child(i);
    if (c.name() == name) return c;
    if (c.kind() == eng::NodeKind::Group) {
      eng::Node inner = findNamed(eng::Group(c.shared()), name);
      if (inner) return inner;
    }
  }
  return {};
}

// Replaces a scene by a silent stand-in, so that a road ends at its switch.
inline void standIn(eng::Engine& e, const std::string& name);

// The app's scenes and shared sheets, with a silent stand-in for the main menu: a section's roads
// start from any of its scenes and end where they go home.
inline void installSection(eng::Engine& e);

inline eng::Point centreOf(const eng::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// The drawn part of a sprite's current frame, in content units.
inline eng::Rect drawnOnScreen(const eng::Sprite& s) {
  const eng::Rect d = s.drawnRect();
  const eng::Point a = s.localToContent({d.x, d.y});
  const eng::Point b = s.localToContent({d.right(), d.bottom()});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// A scene whose build is given by the test; exposes the scene's state and its protected rules.
class Probe : public app::SceneBase {
 public:
  using Build = std::function<void(Probe&)>;
  explicit Probe(Build build, app::SceneRelease release = app::SceneRelease::standardRelease)
      : SceneBase(release), build_(std::move(build)) {}
  using SceneBase::addExtra;
  using SceneBase::busyFlag;
  using SceneBase::clearScreen;
  using SceneBase::contentGroup;
  using SceneBase::extraGroup;
  using SceneBase::idleFlag;
  using SceneBase::leave;
  using SceneBase::timerList;
  using SceneBase::transitionList;

 protected:
  void build(eng::Group) override {
    if (build_) build_(*this);
  }

 private:
  Build build_;
};

// A world with the shared sheets built and probe scenes "menu" and "other" to leave to.
class SceneWorld : public ::testing::Test {
 protected:
  World world;
  eng::Engine& e = world.engine();
  std::map<std::string, int> builds;  // visits per scene name

  void SetUp() override {
    app::buildSharedSheets();
    addProbe("menu");
    addProbe("other");
  }
  void addProbe(const std::string& name, Probe::Build build = {},
                app::SceneRelease release = app::SceneRelease::standardRelease) {
    app::addScene(e.scenes(), name, [this, name, build, release] {
      return std::make_unique<Probe>(
          [this, name, build](Probe& p) {
            ++builds[name];
            if (build) build(p);
          },
          release);
    });
  }
  void go(const std::string& name) {
    e.start([&] { app::switchToScene(name); });
  }
  // Trace lines with this prefix, e.g. "scene show menu" or "sound play sounds/sfx/click.mp3".
  std::size_t count(const std::string& prefix) { return test::traceOf(e, prefix).size(); }
  eng::Ms firstTime(const std::string& text) { return test::timeOf(e, text); }
  eng::Ms clickLength() { return e.audio().length(app::data.sfxSounds + "click.mp3"); }
  std::string current() { return e.scenes().displayName(e.scenes().current()); }
  void tapAt(eng::Point p) { e.tap(p.x, p.y); }
};

inline void standIn(eng::Engine& e, const std::string& name) {
  app::addScene(e.scenes(), name, [] { return std::make_unique<Probe>(Probe::Build{}); });
}

inline void installSection(eng::Engine& e) {
  app::buildSharedSheets();
  app::installScenes();
  standIn(e, "menu");
}

// Whether an object is alive and it and every group above it are visible and not wholly
// transparent.
inline bool shown(eng::Node n) {
  if (!n.alive()) return false;
  for (; n.alive(); n = n.parent())
    if (!n.visible() || n.alpha() <= 0) return false;
  return true;
}

// How a world begins: with a whole section installed and a silent stand-in for the main menu, so
// that a road starts at any of its scenes and ends where it goes home; or launched as the program
// launches the app, by start-up from its first moment, so that a road starts at the loading screen
// and every scene, the real menu too, is there.
enum class Start { section, launch };

// An app world on one device, and the ways every section's roads drive and read it.
class SectionWorld {
 public:
  SectionWorld(const Device& d, const std::function<void(eng::EngineOptions&)>& options, Start start = Start::section)
      : world_(d, options), e(world_.engine()) {
    if (start == Start::section)
      installSection(e);
    else
      app::startUp(e);
  }
  // With the generated resources or those of another folder.
  SectionWorld(const Device& d, const std::string& resources, Start start = Start::section)
      : SectionWorld(d, [resources](eng::EngineOptions& o) { o.resources = resources; }, start) {}
  virtual ~SectionWorld() = default;
  SectionWorld(const SectionWorld&) = delete;
  SectionWorld& operator=(const SectionWorld&) = delete;

  void go(const std::string& name) {
    e.start([&] { app::switchToScene(name); });
  }
  const std::string& documents() const { return world_.documents(); }
  eng::Ms len(const std::string& path) { return e.audio().length(path); }
  std::string current() { return e.scenes().displayName(e.scenes().current()); }
  eng::Ms at(const std::string& text, eng::Ms from = 0) { return test::timeOf(e, text, from); }
  std::size_t count(const std::string& prefix) { return test::traceOf(e, prefix).size(); }
  void tap(eng::Point p) { e.tap(p.x, p.y); }

  std::string overlay() {
    const std::string& id = e.scenes().overlay();
    return id.empty() ? std::string() : e.scenes().displayName(id);
  }
  // Advances event by event until `done` holds, at most `max` ms; false when it did not.
  bool advanceUntil(eng::Ms max, const std::function<bool()>& done) { return eng::advanceUntil(e, max, done); }

  // The middle of what an object shows: a sprite's drawn frame, any other object's box.
  static eng::Point centre(const eng::Node& n) {
    if (n.kind() == eng::NodeKind::Sprite) return centreOf(drawnOnScreen(eng::Sprite(n.shared())));
    return centreOf(n.contentBounds());
  }
  // The first shown object named `name` anywhere on the stage (scenes, overlays and what lies
  // above them); a dead handle when none shows.
  eng::Node shownNamed(const std::string& name) {
    std::vector<eng::Node> all;
    collect(e.display().stage(), all);
    for (const eng::Node& n : all)
      if (n.name() == name && shown(n)) return n;
    return eng::Node();
  }
  // Waits at most `max` ms for the object named `name` to show and to be the topmost object that
  // takes taps in the middle of what it shows, then taps it there. False when it did not come.
  bool tapNamed(const std::string& name, eng::Ms max = 30000) {
    eng::Node n;
    const bool ready = advanceUntil(max, [&] {
      n = shownNamed(name);
      if (!n || !n.hasTap()) return false;
      const std::vector<eng::Node> hit = e.display().hitTest(centre(n), false);
      return !hit.empty() && hit.front() == n;
    });
    if (ready) tap(centre(n));
    return ready;
  }

  // The current view's objects, bottom first.
  std::vector<eng::Node> objects() {
    std::vector<eng::Node> out;
    collect(e.scenes().viewOf(e.scenes().current()), out);
    return out;
  }
  // Sprites of the sheet built from that descriptor ("nextanim", "how_1_boy"), bottom first.
  std::vector<eng::Sprite> sprites(const std::string& descriptor) {
    std::vector<eng::Sprite> out;
    for (const eng::Node& n : objects()) {
      if (n.kind() != eng::NodeKind::Sprite) continue;
      eng::Sprite s(n.shared());
      if (s.sheet() && s.sheet()->name == app::Data::sprites + "." + descriptor) out.push_back(s);
    }
    return out;
  }

 private:
  World world_;

 public:
  eng::Engine& e;
};

}  // namespace apptest
