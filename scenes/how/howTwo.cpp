// The How section's second lesson: the title slides in while its narration plays and an animated
// hand slides in from the left beside an animated boy; when the title narration ends the home
// button and both arrows appear and the lesson narration plays.
#include <memory>

#include "scenes/how/lesson.h"

namespace {

using app::ByClass;
using app::ScalePair;
using pages::Scale;
using pages::sheet;

// The boy's scale and his x offset from centerX, by class.
struct Boy {
  ScalePair scale;
  float dx;
};
const ByClass<Boy> kBoy = {{{{1, 1}, -110},
                            {{1.12f, 1.12f}, -120},
                            {{0.94f, 1}, -100},
                            {{0.75f, 1}, -50},
                            {{0.9f, 1}, -100},
                            {{0.9f, 1.2f}, -100},
                            {{1, 1}, -100}}};

constexpr eng::Ms kHandSlide = 3000;

class HowTwo : public how::Lesson {
 protected:
  void build(eng::Group) override {
    load(how::english("how_2_title.mp3"));
    load(how::english("how_2_intro.mp3"));
    begin();
    titleSlide("how_2_text.png", app::centerX);
    eng::Sprite hand = layer(sheet("how_2_hand", 30, 1250).forever().scaled(Scale::sheet).offset(-1000, 50));
    eng::TweenTo to;
    to.x = app::centerX;
    startTransition(hand, to, kHandSlide);
    const Boy& b = app::byClass(kBoy);
    eng::Sprite boy = layer(sheet("how_2_boy", 60, 2500).forever().offset(b.dx));
    boy.setScale(b.scale.x, b.scale.y);
    buttons();
    narration(how::english("how_2_title.mp3"), [this] {
      revealButtons();
      narration(how::english("how_2_intro.mp3"));
    });
  }
};

const bool registered = app::registerScene(
    "howTwo", [] { return std::make_unique<HowTwo>(); },
    how::lessonPictures("howTwo", {"how_2_text.png"}, {"how_2_hand", "how_2_boy"}));

}  // namespace
