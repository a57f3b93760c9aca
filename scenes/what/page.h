// The framework for every story page of the What section (whatStart to whatSeven): each page is a
// StoryPage and writes only its own sounds, layers and end actions.
//
// A page is built at show "will" in one fixed order, which build() below runs:
//   1. sounds():    "click.mp3" is loaded first; the page loads its own sounds and starts its page
//                   music and the narrations that begin at build (music(), narration()).
//   2. the background, "background.jpg" stretched to BW x BH, bottom layer.
//   3. layers():    the sprites, bottom first, each made by layer(); end actions by chain(),
//                   onEnd(), decideOnEnd().
//   4. home():      the still home button, last, so that it lies above every sprite; its tap is
//                   clickThenGo "click.mp3" to menu and shares busyFlag with advanceStep.
//   5. lastSteps(): whatever the page starts once all is built (a timer, a first narration).
//
// The deciding event of a page calls advanceStep(delay, next) (from SceneBase): the first of it and
// the home tap wins, by busyFlag. Every callback of a page belongs to its screen, so nothing of it
// acts after cleanUp.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "app/data.h"
#include "app/scene.h"
#include "engine/engine.h"

namespace what {

// How a full-canvas sprite is scaled.
enum class Scale {
  page,     // pageScaling: the page's leading sprite
  leading,  // a copy of the leading sprite's x and y scale
  sheet     // sheetScaling
};

// Whether a sprite starts at build: shown and playing, or hidden and not started.
enum class Start { playing, hidden };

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
  Layer& labelled(std::string l) { label = std::move(l); return *this; }
};

// A layer of a sheet the page builds, playing frames 1 to `count` in `time` ms, once.
Layer sheet(std::string name, int count, eng::Ms time);
// A layer of a shared sheet with its own sequence.
Layer shared(std::string sheetName);

inline constexpr int kForever = 0;

// Resource paths of the two sound folders.
std::string sfx(const std::string& file);      // data.sfxSounds + file
std::string english(const std::string& file);  // data.selectSounds + file

// The name of a sheet that follows the chosen child: "what_p" + page + "_" + charName, and the step
// number when the page has more than one child sprite (step 0: none).
std::string childSheet(int page, int step = 0);

class StoryPage : public app::SceneBase {
 protected:
  void build(eng::Group view) final;

  // The page's parts, called in build order.
  virtual void sounds() {}
  virtual void layers() = 0;
  virtual void home();
  virtual void lastSteps() {}

  // A sprite layer in the contentGroup, above everything before it, with its sheet, sequence,
  // scale, position and start. The first Scale::page layer becomes the leading sprite.
  eng::Sprite layer(const Layer& l);
  // The leading sprite's scale (pageScaling until there is one).
  app::ScalePair leadingScale() const;

  // End actions. chain: when `ended` ends, hide it, show `next` and play it from its first frame,
  // then run `also` (further steps of the same moment). onEnd: any other end action.
  // decideOnEnd: the sprite's end is the deciding event.
  void chain(eng::Sprite ended, eng::Sprite next, std::function<void()> also = {});
  void onEnd(eng::Sprite sprite, std::function<void()> action);
  void decideOnEnd(eng::Sprite sprite, eng::Ms delay, std::string next);
  // Shows a hidden sprite and plays it from its first frame.
  static void showAndPlay(eng::Sprite sprite);

  // Sounds by resource path (sfx(...) or english(...)). load: before anything plays. music: looping
  // for ever until cleanUp. narration: once; `done` (if any) runs at its completion, also that of a
  // file that cannot play, and only while the page is not cleaned up.
  static void load(const std::string& path);
  void music(const std::string& path);
  void narration(const std::string& path, std::function<void()> done = {});

  // The still home button made by home().
  eng::Picture homeButton() const { return home_; }

 private:
  eng::Sprite leading_;
  eng::Picture home_;
};

}  // namespace what
