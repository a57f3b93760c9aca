// The Games section's hub: the two game buttons and the home button. A game button clicks
// ("select.mp3") and, when the click ends, opens its level menu; home leaves for the menu at once,
// without a sound. The hub plays no music.
#include <array>
#include <memory>

#include "app/buttons.h"
#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"

namespace {

struct GameButton {
  const char* picture;
  const char* opens;  // the button's name: the level menu it opens
  float dx;           // from centerX
};

constexpr std::array<GameButton, 2> kGameButtons = {{
    {"memoryGameBtn.png", "memoryGameMenu", -225},
    {"findmeGameBtn.png", "findmeGameMenu", 225},
}};

const std::string kClick = "select.mp3";

class GameMenu : public app::SceneBase {
 protected:
  void build(eng::Group) override {
    using app::Data;
    eng::engine().audio().load(Data::sfxSounds + kClick);
    app::centredPicture(contentGroup, Data::assets + "mgamebg.jpg", app::BW, app::BH).setName("background");

    eng::Picture home = app::homeButton(contentGroup);
    home.setName("home");
    home.onTap(app::leavingAtOnceTap(*this, "menu"));

    for (const GameButton& b : kGameButtons) {
      eng::Picture button = app::scaledPicture(contentGroup, b.picture);
      button.setName(b.opens);
      button.setPosition(app::centerX + b.dx, app::centerY);
      button.onTap([this](eng::Node tapped, const eng::TapEvent&) {
        clickThenGo(tapped, kClick, tapped.name());
        return true;
      });
    }
  }
};

app::ScenePictures pictures() {
  app::ScenePictures p{{"mgamebg.jpg", "homebtn.png"}, {}};
  for (const GameButton& b : kGameButtons) p.assets.push_back(b.picture);
  return p;
}

const bool registered = app::registerScene("gameMenu", [] { return std::make_unique<GameMenu>(); }, pictures());

}  // namespace
