// The Do section's title card: "bodyguard.png" standing on the bottom edge of the background. It
// takes no input and, 2000 ms after show, switches to the choose-four-people activity by itself,
// with no narration.
#include <memory>

#include "scenes/do/titlecard.h"

namespace {

const bool registered = app::registerScene(
    "dodragIntro",
    [] { return std::make_unique<app::IntroCard>(dosection::titleCard("bodyguard.png", {0.4f, 0.4f}, "dodrag")); },
    dosection::titleCardPictures("bodyguard.png"));

}  // namespace
