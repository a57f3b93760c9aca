// The punch game's title card: the title over the background; 1000 ms after show it speaks the
// game's narration and, when that ends, switches to the game by itself. It takes no input.
#include <memory>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"

namespace {

app::IntroCardSpec dhisumIntroCard() {
  app::IntroCardSpec card;
  card.delay = 1000;
  card.narration = app::Data::selectSounds + "dhisum_dhisum.mp3";
  card.next = "dhisumdhisum";
  card.title = [](eng::Group content) {
    app::scaledPicture(content, "dhisum_title.png").setPosition(app::centerX, app::centerY);
  };
  return card;
}

const bool registered =
    app::registerScene("dhisumdhisumintro", [] { return std::make_unique<app::IntroCard>(dhisumIntroCard()); },
                       app::ScenePictures{{"background.jpg", "dhisum_title.png"}, {}});

}  // namespace
