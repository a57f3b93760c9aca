// The card before the sixth How lesson: its title over the background; 2500 ms after show its
// narration plays and, when it ends, the card goes on to howSix by itself.
#include <memory>

#include "scenes/how/lesson.h"

namespace {

// The title's scale, by class.
const app::ByClass<app::ScalePair> kTitleScale = {
    {{0.57f, 0.57f}, {0.56f, 0.56f}, {0.47f, 0.5f}, {0.35f, 0.5f}, {0.47f, 0.5f}, {0.55f, 0.7f}, {0.55f, 0.55f}}};

app::IntroCardSpec card() {
  app::IntroCardSpec c;
  c.delay = 2500;
  c.narration = how::english("how_6_intro.mp3");
  c.next = "howSix";
  c.title = [](eng::Group content) {
    eng::Picture title = app::scaledPicture(content, "how_6_title.png", app::byClass(kTitleScale));
    title.setPosition(app::centerX, app::centerY + 50);
  };
  return c;
}

const bool registered = app::registerScene("howSixIntro", [] { return std::make_unique<app::IntroCard>(card()); },
                                           app::ScenePictures{{"background.jpg", "how_6_title.png"}, {}});

}  // namespace
