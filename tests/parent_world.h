// A headless app world for the parents' area: the settings record, device class, stage metrics,
// shared sheets and every scene installed as start-up installs them, with a silent stand-in for the
// main menu, and ways to find the screen's objects by picture path or text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"
#include "app_harness.h"

namespace parenttest {

inline std::string sfx(const std::string& file) { return app::Data::sfxSounds + file; }
inline std::string asset(const std::string& file) { return app::Data::assets + file; }

using apptest::collect;

class ParentWorld : public apptest::SectionWorld {
 public:
  explicit ParentWorld(const apptest::Device& d = apptest::devices()[0],
                       const std::function<void(eng::EngineOptions&)>& options = {},
                       apptest::Start start = apptest::Start::section)
      : SectionWorld(d, options, start) {}
  // Replaces a scene by a silent stand-in, so that a road ends at its switch.
  void standIn(const std::string& name) { apptest::standIn(e, name); }

  eng::Ms click() { return e.audio().length(sfx("click.mp3")); }
  using SectionWorld::tap;
  void tap(const eng::Node& n) { tap(apptest::centreOf(n.contentBounds())); }

  // Two taps on the corner button (50, 50), half a click apart; gives the time of the first.
  eng::Ms doubleTapCorner() {
    const eng::Ms first = e.now();
    tap(eng::Point{50, 50});
    e.advance(click() / 2);
    tap(eng::Point{50, 50});
    return first;
  }
  // Taps a grid of points `step` apart over the visible screen, from `fromTop` below its top,
  // leaving out the points inside `spare`.
  void tapAcrossScreen(float step, float fromTop = 0, eng::Rect spare = {}) {
    const float left = app::centerX - app::BW / 2, top = app::centerY - app::BH / 2;
    for (float x = left + 5; x < left + app::BW; x += step)
      for (float y = top + fromTop + 5; y < top + app::BH; y += step)
        if (spare.width <= 0 || !spare.contains({x, y})) tap(eng::Point{x, y});
  }

  // The number gate's challenge as it reads on the screen ("four, nine, zero"), and as the keys
  // that answer it (4, 9, 0).
  std::vector<std::string> gateWords() {
    std::vector<std::string> out;
    const std::string line = texts("passcode").at(0).text();
    for (std::size_t from = 0; from <= line.size();) {
      const std::size_t end = std::min(line.find(", ", from), line.size());
      out.push_back(line.substr(from, end - from));
      from = end + 2;
    }
    return out;
  }
  std::vector<int> gateAnswer() {
    static const std::vector<std::string> keys = {"zero", "one", "two",   "three", "four",
                                                  "five", "six", "seven", "eight", "nine"};
    std::vector<int> out;
    for (const std::string& word : gateWords())
      out.push_back(int(std::find(keys.begin(), keys.end(), word) - keys.begin()));
    return out;
  }

  // The gate's key of that number (11: the delete key), as it shows unpressed.
  eng::Picture gateKey(int id) { return picture(asset("bu_" + std::to_string(id) + "_off.png")); }
  // Enters the challenge on the gate's keys, as a grown-up reads it off the screen.
  void enterGate() {
    for (int k : gateAnswer()) tap(gateKey(k));
  }

  // The scroll view of a scene (a dead handle when it has none).
  eng::ScrollView scrollViewOf(const std::string& scene) {
    for (const eng::Node& n : objectsOf(scene))
      if (n.kind() == eng::NodeKind::Group && n.impl()->scroll) return eng::ScrollView(n.shared());
    return eng::ScrollView();
  }
  void drag(float x, float y1, float y2) { test::drag(e, x, y1, y2); }
  // Scrolls the scene's scroll view so that the object's centre stands at the middle of the
  // screen (as far as the view goes), then taps it there.
  void revealAndTap(const std::string& scene, const eng::Node& n) {
    eng::ScrollView view = scrollViewOf(scene);
    const eng::Rect r = n.contentBounds();
    view.scrollTo(view.scrollY() + (r.y + r.height / 2 - app::centerY));
    tap(n);
  }

  // Taps a picture of the parents' page (a file of assets/): the fixed share button where it is,
  // any other scrolled into sight first.
  void tapItem(const std::string& file) {
    if (file == "parent_share.png")
      tap(picture(asset(file)));
    else
      revealAndTap("parent", picture(asset(file)));
  }

  // Everything drawn on the stage, bottom first (scenes, overlays and what lies above them).
  std::vector<eng::Node> everything() {
    std::vector<eng::Node> out;
    collect(e.display().stage(), out);
    return out;
  }
  // The objects of a scene's view, bottom first.
  std::vector<eng::Node> objectsOf(const std::string& name) {
    std::vector<eng::Node> out;
    collect(e.scenes().viewOf(app::sceneId(name)), out);
    return out;
  }
  // The first picture of that path under the stage, or a dead handle.
  eng::Picture picture(const std::string& path) {
    for (const eng::Node& n : everything())
      if (n.kind() == eng::NodeKind::Picture && eng::Picture(n.shared()).path() == path) return eng::Picture(n.shared());
    return eng::Picture();
  }
  std::vector<eng::Text> texts(const std::string& scene) {
    std::vector<eng::Text> out;
    for (const eng::Node& n : objectsOf(scene))
      if (n.kind() == eng::NodeKind::Text) out.push_back(eng::Text(n.shared()));
    return out;
  }
};

}  // namespace parenttest
