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

class HowRun : public apptest::SectionWorld {
 public:
  // An app world on that device, with the generated resources or those of another folder.
  explicit HowRun(const apptest::Device& d = apptest::devices()[0], const std::string& resources = test::resourcesDir())
      : SectionWorld(d, resources) {}

  eng::Ms click() { return len(sfx("click.mp3")); }
  using SectionWorld::tap;
  void tap(const eng::Node& n) { tap(centre(n)); }
  // Trace lines with this prefix from `from` on.
  std::size_t countFrom(const std::string& prefix, eng::Ms from) { return test::countStartingWith(e, prefix, from); }
  eng::Ms playAt(const std::string& path, eng::Ms from = 0) { return at("sound play " + path, from); }
  // When a switch to `name` came: its show, or the manager's report that there is no such scene.
  eng::Ms arrival(const std::string& name, eng::Ms from = 0) {
    const eng::Ms shown = at("scene show " + name, from);
    return shown >= 0 ? shown : at("error no scene named " + name, from);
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
};

}  // namespace howtest
