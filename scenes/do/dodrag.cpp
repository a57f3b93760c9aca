// The choose-four-people activity, as it stands for now: the background, the section's name and
// the still home button back to the menu (clickThenGo with "click.mp3"). The drag activity with its
// result screen replaces it.
#include <memory>

#include "app/buttons.h"
#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "scenes/stand_in.h"

namespace {

class Dodrag : public app::SceneBase {
 protected:
  void build(eng::Group) override {
    eng::engine().audio().load(app::Data::sfxSounds + "click.mp3");
    app::centredPicture(contentGroup, app::Data::assets + "background.jpg", app::BW, app::BH);
    app::standInTitle(contentGroup, "Do");
    app::homeButton(*this, contentGroup);
  }
};

const bool registered = app::registerScene("dodrag", [] { return std::make_unique<Dodrag>(); });

}  // namespace
