// The number gate in front of the parents' area, as it stands for now: the background, which
// swallows taps, the area's name and the home key back to the menu. The home key keeps no
// busyFlag: every tap plays "click.mp3", and the first click to end clears the scene and switches,
// so a second tap during the click starts a second click and the gate still switches once (the
// cleared scene drops the later completion). The keypad and the challenge replace the name.
#include <memory>

#include "app/buttons.h"
#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "scenes/stand_in.h"

namespace {

class Passcode : public app::SceneBase {
 protected:
  void build(eng::Group) override {
    const std::string click = app::Data::sfxSounds + "click.mp3";
    eng::engine().audio().load(click);
    app::inputBlocker(app::centredPicture(contentGroup, app::Data::assets + "background.jpg", app::BW, app::BH),
                      app::Swallow::tapsOnly);
    eng::Picture home = app::homeButton(contentGroup);
    home.onTap([this, click](eng::Node, const eng::TapEvent&) {
      playSound(click, false, [this](bool) { leave("menu"); });
      return true;
    });
    app::standInTitle(contentGroup, "Parents");
  }
};

const bool registered = app::registerScene("passcode", [] { return std::make_unique<Passcode>(); });

}  // namespace
