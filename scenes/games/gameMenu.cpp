// The Games section's hub, as it stands for now: its background, the section's name and the still
// home button, which leaves for the menu at once, without a sound. The hub with its two game
// buttons replaces it.
#include <memory>

#include "app/buttons.h"
#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "scenes/stand_in.h"

namespace {

class GameMenu : public app::SceneBase {
 protected:
  void build(eng::Group) override {
    app::centredPicture(contentGroup, app::Data::assets + "mgamebg.jpg", app::BW, app::BH);
    app::standInTitle(contentGroup, "Games");
    eng::Picture home = app::homeButton(contentGroup);
    home.onTap([this](eng::Node, const eng::TapEvent&) {
      leaveAtOnce("menu");
      return true;
    });
  }
};

const bool registered = app::registerScene("gameMenu", [] { return std::make_unique<GameMenu>(); });

}  // namespace
