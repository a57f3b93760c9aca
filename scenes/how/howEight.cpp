// The How section's last lesson: music loops from the start, an animated girl and hand play under a
// still text, the animated home button leaves at any moment; when the narration ends the back
// arrow appears. There is no next arrow.
#include <memory>

#include "scenes/how/lesson.h"

namespace {

using app::ByClass;
using app::ScalePair;
using pages::Scale;
using pages::sheet;

// Offsets from the centre of the hand and the girl, and the text's scale and x offset, by class.
struct Layout {
  eng::Point hand;
  eng::Point girl;
  ScalePair text;
  float textDx;
};
const ByClass<Layout> kLayout = {{{{70, 100}, {20, -40}, {0.4f, 0.4f}, 50},
                                  {{75, 60}, {30, -60}, {0.3f, 0.3f}, 50},
                                  {{50, 40}, {0, -100}, {0.28f, 0.35f}, 50},
                                  {{50, 40}, {0, -100}, {0.22f, 0.28f}, 50},
                                  {{50, 40}, {0, -100}, {0.28f, 0.35f}, 50},
                                  {{90, 110}, {50, -40}, {0.3f, 0.4f}, 80},
                                  {{50, 60}, {0, -60}, {0.32f, 0.32f}, 50}}};

class HowEight : public how::Lesson {
 protected:
  void build(eng::Group) override {
    load(how::sfx("how_7_bg.mp3"));
    load(how::english("how_7_intro.mp3"));
    music(how::sfx("how_7_bg.mp3"));
    begin();
    const Layout& l = app::byClass(kLayout);
    layer(sheet("how_7_hand", 9, 375).forever().scaled(Scale::object).offset(l.hand.x, l.hand.y));
    layer(sheet("how_7_girl", 9, 375).forever().scaled(Scale::object).offset(l.girl.x, l.girl.y));
    picture("how_7_text.png", app::centerX + l.textDx, screenTop() + 50, l.text, 0.5f, 0.0f);
    buttons();
    narration(how::english("how_7_intro.mp3"), [this] { revealButtons(); });
  }
};

const bool registered = app::registerScene(
    "howEight", [] { return std::make_unique<HowEight>(); },
    how::lessonPictures("howEight", {"how_7_text.png"}, {"how_7_hand", "how_7_girl"}));

}  // namespace
