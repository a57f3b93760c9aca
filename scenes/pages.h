// The toolkit of the narrated picture pages of the What and How sections: sprite layers built from a
// sheet the page builds or from a shared sheet, end chains between sprites, and the page's sounds
// (loading, looping music, narrations whose end goes on with the page).
//
// A page is a SceneBase that builds its content with these helpers into its contentGroup, lowest
// layer first. Every callback it registers belongs to its screen, so nothing of it acts after
// cleanUp.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "app/data.h"
#include "app/scene.h"
#include "engine/engine.h"

namespace pages {

// How a full-canvas sprite is scaled.
enum class Scale {
  page,     // pageScaling: the page's leading sprite
  leading,  // a copy of the leading sprite's x and y scale
  sheet,    // sheetScaling
  object    // sheetScalingObject
};

// Whether a sprite starts at build: shown and playing, shown at its first frame, or hidden and not
// started.
enum class Start { playing, resting, hidden };

// One sprite layer of a page. Either `sheet` names a sheet the page builds (descriptor and image of
// that name) played with the sequence given here, or `shared` names a sheet built at start-up,
// played with its own sequence. Made by sheet() or shared() below and adjusted by the setters:
//   layer(sheet("what_p2_m2", 73, 3083).hidden())
struct Layer {
  std::string sheet;
  std::string shared;
  int count = 1;      // frames a pass, from frame 1
  eng::Ms time = 0;   // ms a pass
  int loopCount = 1;  // passes; 0 repeats for ever
  std::string label = "bhandOptions";
  Scale scale = Scale::leading;
  float dx = 0;  // offset of the canvas centre from (centerX, centerY)
  float dy = 0;
  Start start = Start::playing;

  Layer& forever() { loopCount = 0; return *this; }
  Layer& scaled(Scale s) { scale = s; return *this; }
  Layer& offset(float x, float y = 0) { dx = x; dy = y; return *this; }
  Layer& hidden() { start = Start::hidden; return *this; }
  Layer& resting() { start = Start::resting; return *this; }
  Layer& labelled(std::string l) { label = std::move(l); return *this; }
};

// A layer of a sheet the page builds, playing frames 1 to `count` in `time` ms, once.
Layer sheet(std::string name, int count, eng::Ms time);
// A layer of a shared sheet with its own sequence.
Layer shared(std::string sheetName);

inline constexpr int kForever = 0;

// Resource paths of the two sound folders and of pictures.
std::string sfx(const std::string& file);      // data.sfxSounds + file
std::string english(const std::string& file);  // data.selectSounds + file
std::string asset(const std::string& file);    // data.assets + file

class Page : public app::SceneBase {
 protected:
  // A sprite layer in the contentGroup, above everything before it, with its sheet, sequence,
  // scale, position and start. The first Scale::page layer becomes the leading sprite.
  eng::Sprite layer(const Layer& l);
  // The leading sprite's scale (pageScaling until there is one).
  app::ScalePair leadingScale() const;
  // Forgets the leading sprite (a new visit begins).
  void resetLeading() { leading_ = eng::Sprite(); }

  // End actions. chain: when `ended` ends, hide it, show `next` and play it from its first frame,
  // then run `also` (further steps of the same moment). onEnd: any other end action.
  void chain(eng::Sprite ended, eng::Sprite next, std::function<void()> also = {});
  void onEnd(eng::Sprite sprite, std::function<void()> action);
  // Shows a hidden sprite and plays it from its first frame.
  static void showAndPlay(eng::Sprite sprite);

  // The background every page starts with: "background.jpg" stretched to BW x BH, centred.
  eng::Picture background();

  // Sounds by resource path (sfx(...) or english(...)). load: before anything plays. music: looping
  // for ever until cleanUp. narration: once; `done` (if any) runs at its completion, also that of a
  // file that cannot play, and only while the page is not cleaned up.
  static void load(const std::string& path);
  void music(const std::string& path);
  void narration(const std::string& path, std::function<void()> done = {});

 private:
  eng::Sprite leading_;
};

}  // namespace pages
