// The How section's first lesson: the title slides in while its narration plays; when the title
// narration ends the home button and the next arrow appear (the arrow starting its animation only
// now) and the lesson narration plays. A boy with a growing heart plays under a still hand picture.
#include <memory>

#include "scenes/how/lesson.h"

namespace {

using app::ByClass;
using app::ScalePair;
using pages::Scale;
using pages::sheet;

// The hand picture's scale, by class.
const ByClass<ScalePair> kHandScale = {{{0.5f, 0.5f}, {0.56f, 0.5f}, {0.47f, 0.5f}, {0.47f, 0.5f}, {0.47f, 0.5f},
                                        {0.5f, 0.6f}, {0.5f, 0.5f}}};

// The boy's scale and his y offset from centerY, by class (the heart copies both).
struct Boy {
  ScalePair scale;
  float dy;
};
const ByClass<Boy> kBoy = {{{{1, 1}, -20},
                            {{1.12f, 1.12f}, 20},
                            {{0.94f, 1}, 20},
                            {{0.75f, 1}, 20},
                            {{0.9f, 1}, 20},
                            {{0.9f, 1.2f}, 20},
                            {{1, 1}, 20}}};

class HowOne : public how::Lesson {
 protected:
  void build(eng::Group) override {
    load(how::english("how_1_title.mp3"));
    load(how::english("how_1_intro.mp3"));
    begin();
    titleSlide("how_1_text.png", app::centerX);
    picture("how_1_hand.png", app::centerX, screenTop() + 80, app::byClass(kHandScale), 0.5f, 0.0f);
    const Boy& b = app::byClass(kBoy);
    for (const char* name : {"how_1_boy", "how_1_heart"}) {
      eng::Sprite s = layer(sheet(name, 40, 1666).forever().offset(0, b.dy));
      s.setScale(b.scale.x, b.scale.y);
    }
    buttons(app::Playing::later);
    narration(how::english("how_1_title.mp3"), [this] {
      revealButtons();
      narration(how::english("how_1_intro.mp3"));
    });
  }
};

const bool registered = app::registerScene(
    "howOne", [] { return std::make_unique<HowOne>(); },
    how::lessonPictures("howOne", {"how_1_text.png", "how_1_hand.png"}, {"how_1_boy", "how_1_heart"}));

}  // namespace
