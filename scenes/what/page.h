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
#include <vector>

#include "app/data.h"
#include "app/scene.h"
#include "engine/engine.h"
#include "scenes/pages.h"

namespace what {

// The page toolkit, shared with the How section.
using pages::english;
using pages::kForever;
using pages::Layer;
using pages::Scale;
using pages::sfx;
using pages::shared;
using pages::sheet;
using pages::Start;

// The name of a sheet that follows the chosen child: "what_p" + page + "_" + charName, and the step
// number when the page has more than one child sprite (step 0: none).
std::string childSheet(int page, int step = 0);
// The same for the child of a settings record.
std::string childSheet(const app::Data& settings, int page, int step = 0);

// What a story page's build shows: the background, the still home button (unless the page has
// the animated one) and the sheets the page builds.
enum class PageHome { still, animated };
app::ScenePictures pagePictures(std::vector<std::string> sheets, PageHome home = PageHome::still);

class StoryPage : public pages::Page {
 protected:
  void build(eng::Group view) final;

  // The page's parts, called in build order.
  virtual void sounds() {}
  virtual void layers() = 0;
  virtual void home();
  virtual void lastSteps() {}

  // The sprite's end is the deciding event: advanceStep(delay, next).
  void decideOnEnd(eng::Sprite sprite, eng::Ms delay, std::string next);

  // The still home button made by home().
  eng::Picture homeButton() const { return home_; }

 private:
  eng::Picture home_;
};

}  // namespace what
