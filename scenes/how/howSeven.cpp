// The How section's seventh lesson, a page of pictures without narration: a phone and a second title
// slide in from above, a girl, a boy and a third picture stand at the bottom; 2500 ms after show the
// home button and both arrows appear.
#include <memory>

#include "scenes/how/lesson.h"

namespace {

constexpr eng::Ms kReveal = 2500;

class HowSeven : public how::Lesson {
 protected:
  void build(eng::Group) override {
    begin();
    eng::Picture phone = titleSlide("how_6_phone_new.png", app::W * 0.26f);
    titleSlide("how_6_no_new.png", phone.contentBounds().right() + 20, 0.0f);
    // The lowest fifth of the girl lies below the screen; the boy stands on the same line.
    eng::Picture girl = picture("how_6_girl_new.png", app::centerX - 100, 0, 0.5f, 1.0f);
    const float bottom = screenBottom() + 0.2f * girl.contentBounds().height;
    girl.setY(bottom);
    const eng::Rect g = girl.contentBounds();
    picture("how_6_boy_new.png", g.x - 10, bottom, 1.0f, 1.0f);
    picture("how_6_india_new.png", g.right() + 20, app::centerY + 50, 0.0f, 0.0f);
    buttons();
    startTimer(kReveal, [this] { revealButtons(); });
  }
};

const bool registered = app::registerScene(
    "howSeven", [] { return std::make_unique<HowSeven>(); },
    how::lessonPictures("howSeven", {"how_6_phone_new.png", "how_6_no_new.png", "how_6_girl_new.png",
                                     "how_6_boy_new.png", "how_6_india_new.png"}));

}  // namespace
