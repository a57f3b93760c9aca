// The How section's first lesson, as it stands for now: the background, the lesson's name and the
// still home button back to the menu (clickThenGo with "click.mp3"). The narrated lesson with its
// title slide and next arrow replaces it.
#include <memory>

#include "app/buttons.h"
#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "scenes/stand_in.h"

namespace {

class HowOne : public app::SceneBase {
 protected:
  void build(eng::Group) override {
    eng::engine().audio().load(app::Data::sfxSounds + "click.mp3");
    app::centredPicture(contentGroup, app::Data::assets + "background.jpg", app::BW, app::BH);
    app::standInTitle(contentGroup, "How");
    app::homeButton(*this, contentGroup);
  }
};

const bool registered = app::registerScene("howOne", [] { return std::make_unique<HowOne>(); });

}  // namespace
