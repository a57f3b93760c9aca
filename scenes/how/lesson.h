// What the pages of the How section share: the chain of ten scenes (where each button leads, which
// home button a page has and whether its taps go through), the buttons built hidden above a page's
// content, revealButtons, the button tap and the title slide.
//
// A lesson is a pages::Page: it builds its pictures and sprites with the page toolkit, then its
// buttons() last, and runs revealButtons() at the event that lesson names. The intro cards of the
// chain are app::IntroCard scenes and have no buttons.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/buttons.h"
#include "app/data.h"
#include "app/launch.h"
#include "engine/engine.h"
#include "scenes/pages.h"

namespace how {

using pages::asset;
using pages::english;
using pages::sfx;

// The home button of a page: none, the still picture hidden until the reveal, the still picture
// taking taps from the start, or the animated sprite playing and taking taps from the start.
enum class Home { none, hidden, shown, animated };

// Whether a button's tap handler reports the tap handled or lets it on to what lies beneath.
enum class Tap { handled, through };

// One row of the chain: the scene, the targets of its arrows ("" for none), its home button, and
// whether its next arrow's and its home button's taps are handled (the back arrow's always are).
struct ChainRow {
  const char* scene;
  const char* next;
  const char* back;
  Home home;
  Tap nextTap;
  Tap homeTap;
};

// The ten scenes of the section in chain order (the intro cards have no buttons).
const std::vector<ChainRow>& chainTable();
// The row of a scene; an unknown name gives a row with no buttons.
const ChainRow& chainRow(std::string_view scene);

// What a lesson's build shows: the background, the still home button where its row has one, and
// the lesson's own pictures (files of data.assets) and the sheets it builds.
app::ScenePictures lessonPictures(std::string_view scene, std::vector<std::string> assets,
                                  std::vector<std::string> sheets = {});

inline constexpr const char* kClick = "click.mp3";

class Lesson : public pages::Page {
 protected:
  // This page's row of the chain.
  const ChainRow& row() const { return chainRow(name()); }

  // Loads "click.mp3" and builds the page's background (call first in build()).
  eng::Picture begin();

  // The buttons of the row, above everything built so far: the next arrow, then the back arrow,
  // hidden and without a tap handler (playing from now, except where `nextPlays` says later), then
  // the home button, the still one with its tap from the start (shown or hidden as the row says),
  // the animated one shown and playing at (70, 70).
  void buttons(app::Playing nextPlays = app::Playing::now);

  // Shows the hidden home button and both arrows and gives the arrows their taps; an arrow that was
  // not playing starts from its first frame. With `toFront`, each arrow is first brought to the
  // front of the contentGroup. Runs once; a second call does nothing.
  void revealButtons(bool toFront = false);

  // The title slide: a picture (loadRetinaGraphicPng, scalingObject) anchored at its top edge and
  // at `anchorX` across, at x, starting 400 units above the visible screen's top and moving in
  // 1000 ms (a tracked transition) to 50 units below it.
  eng::Picture titleSlide(const std::string& file, float x, float anchorX = 0.5f);

  // The visible screen's top and bottom edges (the background's).
  static float screenTop() { return app::centerY - app::BH / 2; }
  static float screenBottom() { return app::centerY + app::BH / 2; }

  // The hint hand's x over step k of a row of three, the middle step at centerX and `offset` apart.
  static float handX(std::size_t k, float offset) {
    return app::centerX + (static_cast<float>(k) - 1) * offset;
  }

  // A still picture by loadRetinaGraphicPng, scaled by scalingObject, anchored and placed, in the
  // contentGroup above what is there.
  eng::Picture picture(const std::string& file, float x, float y, float anchorX = 0.5f, float anchorY = 0.5f);
  // The same with a scale of its own.
  eng::Picture picture(const std::string& file, float x, float y, app::ScalePair scale, float anchorX = 0.5f,
                       float anchorY = 0.5f);

  eng::Sprite nextArrow() const { return next_; }
  eng::Sprite backArrow() const { return back_; }
  eng::Node home() const { return home_; }
  bool revealed() const { return revealed_; }

 private:
  eng::TapListener leavingTap(std::string target, Tap tap);

  eng::Sprite next_;
  eng::Sprite back_;
  eng::Node home_;
  bool revealed_ = false;
};

}  // namespace how
