// A headless app world for the Do section's tests: every scene installed, the shared sheets built,
// a silent stand-in for the main menu, and helpers to find what a screen shows and to drag.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"
#include "app_harness.h"
#include "engine/images.h"

#include <SDL.h>
#include <SDL_image.h>

namespace dotest {

inline std::string sfx(const std::string& file) { return app::Data::sfxSounds + file; }
inline std::string english(const std::string& file) { return app::Data::selectSounds + file; }
inline std::string asset(const std::string& file) { return app::Data::assets + file; }

using apptest::collect;

inline bool isPicture(const eng::Node& n, const std::string& path) {
  return n.kind() == eng::NodeKind::Picture && eng::Picture(n.shared()).path() == path;
}

using apptest::shown;

// The pixels of a picture: a PNG file read back, or a capture in memory; read at content points.
struct Pixels {
  int width = 0;
  int height = 0;
  float density = 1;  // pixels a content unit
  std::vector<std::uint8_t> rgba;

  static Pixels ofFile(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return Pixels();
    Pixels p = ofImage(eng::imageOfSurface(loaded));
    SDL_FreeSurface(loaded);
    return p;
  }
  static Pixels ofImage(const eng::Image& image) {
    return Pixels{image.width(), image.height(), image.density(), image.rgba()};
  }
  bool empty() const { return rgba.empty(); }
  // RGBA at a content point of the picture, packed in one number.
  std::uint32_t at(eng::Point p) const {
    const int x = std::clamp(int(p.x * density), 0, width - 1), y = std::clamp(int(p.y * density), 0, height - 1);
    const std::uint8_t* q = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    return std::uint32_t(q[0]) << 24 | std::uint32_t(q[1]) << 16 | std::uint32_t(q[2]) << 8 | q[3];
  }
};

// While it stands, the documents file `name` cannot be replaced: the documents folder is read-only
// and, as the superuser ignores that, the temporary file the new content would go to is blocked
// by a folder of the same name.
class BlockedWrite {
 public:
  BlockedWrite(const std::string& documents, const std::string& name) : docs_(documents) {
    std::filesystem::create_directory(docs_ / (name + ".tmp" + std::to_string(::getpid())));
    std::filesystem::permissions(docs_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  ~BlockedWrite() { std::filesystem::permissions(docs_, std::filesystem::perms::owner_all); }
  BlockedWrite(const BlockedWrite&) = delete;
  BlockedWrite& operator=(const BlockedWrite&) = delete;

 private:
  std::filesystem::path docs_;
};

class DoWorld : public apptest::SectionWorld {
 public:
  explicit DoWorld(const apptest::Device& d = apptest::devices()[0], const std::string& resources = test::resourcesDir(),
                   apptest::Start start = apptest::Start::section)
      : SectionWorld(d, resources, start) {}

  std::size_t countSince(const std::string& text, eng::Ms from) { return test::countOf(e, text, from); }
  // Times of every trace line equal to `text`.
  std::vector<eng::Ms> times(const std::string& text) {
    std::vector<eng::Ms> out;
    for (const auto& l : e.trace().lines())
      if (l.text == text) out.push_back(l.time);
    return out;
  }

  std::vector<eng::Node> pictures(const std::string& path) {
    std::vector<eng::Node> out;
    for (const eng::Node& n : objects())
      if (isPicture(n, path)) out.push_back(n);
    return out;
  }
  eng::Node picture(const std::string& path) {
    std::vector<eng::Node> all = pictures(path);
    return all.empty() ? eng::Node() : all.front();
  }
  eng::Node named(const std::string& name) {
    for (const eng::Node& n : objects())
      if (n.name() == name) return n;
    return eng::Node();
  }
  int indexOf(const eng::Node& n) {
    std::vector<eng::Node> all = objects();
    auto it = std::find(all.begin(), all.end(), n);
    return it == all.end() ? -1 : int(it - all.begin());
  }

  // A finger put down at `from`, moved to `to` and lifted there, all at once.
  void drag(eng::Point from, eng::Point to) {
    e.input().pointerDown(from.x, from.y);
    e.input().pointerMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    e.input().pointerMove(to.x, to.y);
    e.input().pointerUp(to.x, to.y);
  }
};

// The twelve people of the drag activity, in the order they stand.
inline const std::array<std::string, 12> kPeople = {
    "do_drag_papa",    "do_drag_mummy", "do_drag_aunty",     "do_drag_sister",  "do_drag_brother", "do_drag_uncle",
    "do_drag_grandpa", "do_drag_grandma", "do_drag_teacher", "do_drag_neighbour", "do_drag_friends", "do_drag_maid",
};

// The selection screen of a world that shows it.
struct Selection {
  DoWorld& w;

  eng::Node person(const std::string& id) { return w.named(id); }
  eng::Node label(const std::string& id) { return w.picture(asset(id + "_label.png")); }
  eng::Node slot(int k) { return w.pictures(asset("do_drag_circle.png")).at(std::size_t(k - 1)); }
  eng::Point slotCentre(int k) { return apptest::centreOf(slot(k).contentBounds()); }
  eng::Point centre(const std::string& id) { return apptest::centreOf(person(id).contentBounds()); }
  bool inSlot(const std::string& id, int k) {
    const eng::Point a = centre(id), b = slotCentre(k);
    return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f;
  }
  // Drags the person from where it stands to the point.
  void dragTo(const std::string& id, eng::Point to) { w.drag(centre(id), to); }
  eng::Ms nameLength(const std::string& id) { return w.len(english(id + ".mp3")); }
  // Drops the person at the point and waits until its name sound has ended.
  void dropAndWait(const std::string& id, eng::Point to) {
    dragTo(id, to);
    w.e.advance(nameLength(id));
  }
};

// Fills the four slots: order[i] is the slot the i-th of the first four people goes to. Returns the
// time of the fourth drop.
inline eng::Ms fillSlots(DoWorld& w, const std::array<int, 4>& order) {
  Selection s{w};
  eng::Ms fourth = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    fourth = w.e.now();
    if (i < 3)
      s.dropAndWait(kPeople[i], s.slotCentre(order[i]));
    else
      s.dragTo(kPeople[i], s.slotCentre(order[i]));
  }
  return fourth;
}

// From the quiz's first question standing in place: answers all six right, each as soon as it
// stands (3000 ms after the answer before), and waits the 4000 ms to the certificate.
inline void answerAllRight(DoWorld& w) {
  for (int i = 1; i <= 6; ++i) {
    w.tap(apptest::centreOf(w.picture(asset("do_quiz_ans" + std::to_string(i) + "y.png")).contentBounds()));
    w.e.advance(i < 6 ? 3000 : 4000);
  }
}

}  // namespace dotest
