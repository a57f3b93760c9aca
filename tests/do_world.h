// A headless app world for the Do section's tests: every scene installed, the shared sheets built,
// a silent stand-in for the main menu, and helpers to find what a screen shows and to drag.
#pragma once

#include <unistd.h>

#include <algorithm>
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

inline bool shown(eng::Node n) {
  for (; n.alive(); n = n.parent())
    if (!n.visible() || n.alpha() <= 0) return false;
  return true;
}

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
  explicit DoWorld(const apptest::Device& d = apptest::devices()[0], const std::string& resources = test::resourcesDir())
      : SectionWorld(d, resources) {}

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

}  // namespace dotest
