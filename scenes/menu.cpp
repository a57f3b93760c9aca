// The main menu: on its background an animated mascot, the small "I am" picture that drops into
// place and five buttons that drop in one after another, each named after the scene it opens. The
// menu music loops from show until cleanUp. A tap on a button that is already drawn dims it, plays
// the menu click and, when the click ends, clears the menu and opens the button's scene; only the
// first tap of a visit acts. Every visit builds the menu afresh and replays the entrance.
//
// All seven sprites share one 1024 x 768 canvas placed at the centre with one scale, so each
// drawing shows where it stands on the canvas and only the drawings tell the buttons apart: a
// button takes taps only where its current frame is drawn, and none while its frames are blank.
#include <memory>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"

namespace {

// The mascot's scale by device class, copied to the six other sprites.
const app::ByClass<app::ScalePair>& mascotScale() {
  static const app::ByClass<app::ScalePair> t = {{
      {1, 1},          // ipad
      {0.85f, 0.85f},  // iphoneTall
      {0.78f, 0.85f},  // otherUpTo800
      {0.6f, 0.85f},   // otherUpTo860
      {0.74f, 0.85f},  // otherUpTo960
      {0.8f, 1},       // otherOver960
      {0.85f, 0.85f},  // iphoneOther
  }};
  return t;
}

// Layers 3 to 8, lowest first: the shared sheet and, for a button, the scene it opens.
struct Layer {
  const char* sheet;
  const char* opens;  // nullptr: not a button
};
constexpr Layer kLayers[] = {
    {"menu_animSheetiam", nullptr},
    {"menu_animSheetsButton", "select"},       // What
    {"menu_animSheetaButton", "howOne"},       // How
    {"menu_animSheetfButton", "dodragIntro"},  // Do
    {"menu_animSheeteButton", "gameMenu"},     // Games
    {"menu_animSheetparentbtn", "passcode"},   // parents' area
};

constexpr const char* kMusic = "menu_nomalbg.mp3";
constexpr const char* kClick = "menuclick.mp3";

class Menu : public app::SceneBase {
 protected:
  void build(eng::Group) override {
    eng::Audio& audio = eng::engine().audio();
    const std::string music = app::Data::sfxSounds + kMusic;
    audio.load(music);
    audio.load(app::Data::sfxSounds + kClick);
    playSound(music, true);

    app::centredPicture(contentGroup, app::Data::assets + "menubg.jpg", app::BW, app::BH);

    eng::Sprite mascot = app::sharedSprite(contentGroup, "menu_animSheetpemko");
    const app::ScalePair scale = app::byClass(mascotScale());
    mascot.setScale(scale.x, scale.y);
    mascot.setPosition(app::centerX, app::centerY);
    mascot.play();

    for (const Layer& layer : kLayers) {
      eng::Sprite s = app::sharedSprite(contentGroup, layer.sheet);
      s.setScale(mascot.xScale(), mascot.yScale());
      s.setPosition(app::centerX, app::centerY);
      if (layer.opens) {
        s.setName(layer.opens);
        // Not reported handled: nothing that listens lies beneath the buttons, and where two
        // drawings overlap the upper button has already set busyFlag.
        s.onTap([this](eng::Node tapped, const eng::TapEvent&) {
          clickThenGo(tapped, kClick, tapped.name(), Dim::yes);
          return false;
        });
      }
      s.play();
    }
  }
};

// The mascot, the title and the buttons are shared sheets.
const bool registered =
    app::registerScene("menu", [] { return std::make_unique<Menu>(); }, app::ScenePictures{{"menubg.jpg"}, {}});

}  // namespace
