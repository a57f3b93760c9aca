// The splash: two logos on white, one above the other with a 50-unit gap centred on the screen.
// 1000 ms after show it plays "splash.mp3" once and, when that ends, switches to the main menu.
// It takes no input. A splash sound that cannot be played ends at once, so the menu still follows.
#include <memory>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"

namespace {

// Scale of the product logo by device class; the splash picture takes scalingObject.
const app::ByClass<app::ScalePair>& productLogoScale() {
  static const app::ByClass<app::ScalePair> t = {{
      {0.3f, 0.3f},    // ipad
      {0.3f, 0.3f},    // iphoneTall
      {0.3f, 0.35f},   // otherUpTo800
      {0.2f, 0.35f},   // otherUpTo860
      {0.27f, 0.35f},  // otherUpTo960
      {0.25f, 0.35f},  // otherOver960
      {0.3f, 0.3f},    // iphoneOther
  }};
  return t;
}

constexpr eng::Ms kSoundDelay = 1000;

class Splash : public app::SceneBase {
 protected:
  void build(eng::Group) override {
    const std::string sound = app::Data::sfxSounds + "splash.mp3";
    eng::engine().audio().load(sound);

    eng::Box white = eng::engine().display().rect(contentGroup, app::BW, app::BH);
    white.setFill(eng::Color{1, 1, 1, 1});
    white.setPosition(app::centerX, app::centerY);

    // The splash picture stands on the line 25 units above the centre ...
    eng::Picture splash = app::scaledPicture(contentGroup, "splash_logo.png");
    splash.setAnchor(0.5f, 1);
    splash.setPosition(app::centerX, app::centerY - 25);

    // ... and the product logo hangs from the line 25 units below it.
    eng::Picture logo = app::scaledPicture(contentGroup, "ormelologo.png", app::byClass(productLogoScale()));
    logo.setAnchor(0.5f, 0);
    logo.setPosition(app::centerX, app::centerY + 25);

    startTimer(kSoundDelay, [this, sound] { playSound(sound, false, [this](bool) { leave("menu"); }); });
    // The menu follows whatever happens: it is readied from the start.
    app::prefetchScene("menu");
  }
};

const bool registered = app::registerScene("splash", [] { return std::make_unique<Splash>(); },
                                           app::ScenePictures{{"splash_logo.png", "ormelologo.png"}, {}});

}  // namespace
