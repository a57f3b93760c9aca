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
  explicit HowRun(const apptest::Device& d = apptest::devices()[0], const std::string& resources = test::resourcesDir(),
                  apptest::Start start = apptest::Start::section)
      : SectionWorld(d, resources, start) {}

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
};

// Drives a lesson with buttons (howOne to howEight) from its show to the moment its buttons are
// revealed, as a child would: waiting out the narrations, dragging howThree's pictures onto their
// places, tapping the panels and dots of the tap-to-reveal lessons.
inline void reveal(HowRun& r, const std::string& scene) {
  auto waitFor = [&r](const std::string& narration) { r.e.advance(r.len(english(narration))); };
  if (scene == "howOne") {
    waitFor("how_1_title.mp3");
  } else if (scene == "howTwo") {
    waitFor("how_2_title.mp3");
  } else if (scene == "howThree") {
    // Each picture dragged onto its place; the closing page comes with the check after the last.
    for (const char* name : {"lips", "chest", "pGirl", "pBoy"}) {
      eng::Node picture, place;
      for (const eng::Node& n : r.objects()) {
        if (n.name() != name) continue;
        (n.kind() == eng::NodeKind::Box ? place : picture) = n;
      }
      const eng::Point a{picture.x(), picture.y()}, b = HowRun::centre(place);
      r.e.input().pointerDown(a.x, a.y);
      for (int k = 1; k <= 20; ++k) {
        r.e.advance(16);
        r.e.input().pointerMove(a.x + (b.x - a.x) * k / 20, a.y + (b.y - a.y) * k / 20);
      }
      r.e.input().pointerUp(b.x, b.y);
    }
    r.e.advance(1050);
  } else if (scene == "howFour") {
    waitFor("how_4_title.mp3");
    r.tap(r.boxes()[0]);
    r.e.advance(1000);
    waitFor("how_4_parents.mp3");
    r.tap(r.boxes()[1]);
    r.e.advance(1000);
    waitFor("how_4_doctors.mp3");
  } else if (scene == "howFive") {
    r.tap(r.picture("how_5_stp1.png"));
    waitFor("how_5_no.mp3");
    r.tap(r.picture("how_5_stp2.png"));
    waitFor("how_5_run.mp3");
    r.tap(r.picture("how_5_stp3.png"));  // the third step shows the buttons at once
  } else if (scene == "howSix") {
    const char* narrations[] = {"how_6_directly.mp3", "how_6_friends.mp3", "how_6_phone.mp3"};
    for (int k = 0; k < 3; ++k) {
      r.tap(r.pictures("how_6_dot_new.png")[std::size_t(k)]);
      r.e.advance(2000);
      waitFor(narrations[k]);
    }
  } else if (scene == "howSeven") {
    r.e.advance(2500);
  } else if (scene == "howEight") {
    waitFor("how_7_intro.mp3");
  } else {
    ADD_FAILURE() << scene << " is no lesson with buttons";
  }
}

}  // namespace howtest
