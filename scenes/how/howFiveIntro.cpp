// The card before the fifth How lesson: a picture and its text over the background; 1500 ms after
// show its narration plays and, when it ends, the card goes on to howFive by itself.
#include <memory>

#include "scenes/how/lesson.h"

namespace {

// The card's pictures, centred across, each this far below centerY.
const struct {
  const char* file;
  float dy;
} kPictures[] = {{"how_5_grahic.png", 0}, {"how_5_text.png", 100}};

app::IntroCardSpec card() {
  app::IntroCardSpec c;
  c.delay = 1500;
  c.narration = how::english("how_5_intro.mp3");
  c.next = "howFive";
  c.title = [](eng::Group content) {
    for (const auto& p : kPictures) {
      app::scaledPicture(content, p.file).setPosition(app::centerX, app::centerY + p.dy);
    }
  };
  return c;
}

app::ScenePictures pictures() {
  app::ScenePictures p{{"background.jpg"}, {}};
  for (const auto& picture : kPictures) p.assets.push_back(picture.file);
  return p;
}

const bool registered =
    app::registerScene("howFiveIntro", [] { return std::make_unique<app::IntroCard>(card()); }, pictures());

}  // namespace
