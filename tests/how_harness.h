// A headless app world for the How section's roads: every scene installed, the shared sheets built,
// a silent stand-in for the main menu, and ways to find a lesson's objects on the screen.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"
#include "app_harness.h"

namespace howtest {

inline std::string english(const std::string& file) { return app::Data::selectSounds + file; }
inline std::string sfx(const std::string& file) { return app::Data::sfxSounds + file; }

using apptest::collect;

class HowRun {
 public:
  // An app world on that device, with the generated resources or those of another folder.
  explicit HowRun(const apptest::Device& d = apptest::devices()[0], const std::string& resources = test::resourcesDir())
      : world_(d, [resources](eng::EngineOptions& o) { o.resources = resources; }), e(world_.engine()) {
    apptest::installSection(e);
  }

  void go(const std::string& name) {
    e.start([&] { app::switchToScene(name); });
  }
  eng::Ms len(const std::string& path) { return e.audio().length(path); }
  eng::Ms click() { return len(sfx("click.mp3")); }
  void tap(eng::Point p) { e.tap(p.x, p.y); }
  void tap(const eng::Node& n) { tap(centre(n)); }
  std::string current() { return e.scenes().displayName(e.scenes().current()); }
  eng::Ms at(const std::string& text, eng::Ms from = 0) { return test::timeOf(e, text, from); }
  std::size_t count(const std::string& prefix) { return test::traceOf(e, prefix).size(); }
  // Trace lines with this prefix from `from` on.
  std::size_t countFrom(const std::string& prefix, eng::Ms from) { return test::countStartingWith(e, prefix, from); }
  eng::Ms playAt(const std::string& path, eng::Ms from = 0) { return at("sound play " + path, from); }
  // When a switch to `name` came: its show, or the manager's report that there is no such scene.
  eng::Ms arrival(const std::string& name, eng::Ms from = 0) {
    const eng::Ms shown = at("scene show " + name, from);
    return shown >= 0 ? shown : at("error no scene named " + name, from);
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
  eng::Sprite sprite(const std::string& descriptor) {
    auto all = sprites(descriptor);
    return all.empty() ? eng::Sprite() : all.front();
  }
  // Pictures of that file in assets/, bottom first.
  std::vector<eng::Picture> pictures(const std::string& file) {
    std::vector<eng::Picture> out;
    for (const eng::Node& n : objects())
      if (n.kind() == eng::NodeKind::Picture && eng::Picture(n.shared()).path() == app::Data::assets + file)
        out.push_back(eng::Picture(n.shared()));
    return out;
  }
  eng::Picture picture(const std::string& file) {
    auto all = pictures(file);
    return all.empty() ? eng::Picture() : all.front();
  }
  std::vector<eng::Box> boxes() {
    std::vector<eng::Box> out;
    for (const eng::Node& n : objects())
      if (n.kind() == eng::NodeKind::Box) out.push_back(eng::Box(n.shared()));
    return out;
  }
  eng::Sprite next() { return sprite("nextanim"); }
  eng::Sprite back() { return sprite("backanim"); }
  eng::Node home() {
    if (eng::Picture p = picture("homebtn.png")) return p;
    return sprite("homeanim");
  }

  // The middle of what an object shows: a sprite's drawn frame, any other object's box.
  static eng::Point centre(const eng::Node& n) {
    if (n.kind() == eng::NodeKind::Sprite) return apptest::centreOf(apptest::drawnOnScreen(eng::Sprite(n.shared())));
    return apptest::centreOf(n.contentBounds());
  }

 private:
  apptest::World world_;

 public:
  eng::Engine& e;
};

}  // namespace howtest
