// The card before the fifth How lesson: a picture and its text over the background; 1500 ms after
// show its narration plays and, when it ends, the card goes on to howFive by itself.
#include <memory>

#include "scenes/how/lesson.h"

namespace {

app::IntroCardSpec card() {
  app::IntroCardSpec c;
  c.delay = 1500;
  c.narration = how::english("how_5_intro.mp3");
  c.next = "howFive";
  c.title = [](eng::Group content) {
    const struct {
      const char* file;
      float dy;
    } pictures[] = {{"how_5_grahic.png", 0}, {"how_5_text.png", 100}};
    for (const auto& p : pictures) {
      app::scaledPicture(content, p.file).setPosition(app::centerX, app::centerY + p.dy);
    }
  };
  return c;
}

const bool registered = app::registerScene("howFiveIntro", [] { return std::make_unique<app::IntroCard>(card()); });

}  // namespace
