// The quiz's title card: "do_quiz_title.png" standing on the bottom edge of the background. It
// takes no input and, 2000 ms after show, switches to the picture quiz by itself, with no
// narration.
#include <memory>

#include "scenes/do/titlecard.h"

namespace {

const bool registered = app::registerScene(
    "quizIntro",
    [] { return std::make_unique<app::IntroCard>(dosection::titleCard("do_quiz_title.png", {0.45f, 0.45f}, "quiz")); },
    dosection::titleCardPictures("do_quiz_title.png"));

}  // namespace
