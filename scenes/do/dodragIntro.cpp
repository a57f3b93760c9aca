// The Do section's title card: "bodyguard.png" standing on the bottom edge of the background. It
// takes no input and, 2000 ms after show, switches to the choose-four-people activity by itself,
// with no narration.
#include <memory>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"

namespace {

const app::ByClass<app::ScalePair>& titleScale() {
  static const app::ByClass<app::ScalePair> t = {{
      {0.5f, 0.5f},    // ipad
      {0.42f, 0.42f},  // iphoneTall
      {0.37f, 0.42f},  // otherUpTo800
      {0.27f, 0.42f},  // otherUpTo860
      {0.37f, 0.42f},  // otherUpTo960
      {0.4f, 0.5f},    // otherOver960
      {0.4f, 0.4f},    // iphoneOther
  }};
  return t;
}

app::IntroCardSpec dodragIntroCard() {
  app::IntroCardSpec card;
  card.delay = 2000;
  card.next = "dodrag";
  card.title = [](eng::Group content) {
    eng::Picture title = app::loadRetinaGraphicPng(app::Data::assets + "bodyguard.png");
    const app::ScalePair s = app::byClass(titleScale());
    title.setScale(s.x, s.y);
    title.setAnchor(0.5f, 1);
    title.setPosition(app::centerX, app::centerY + app::BH / 2);  // the background's bottom edge
    content.insert(title);
  };
  return card;
}

const bool registered =
    app::registerScene("dodragIntro", [] { return std::make_unique<app::IntroCard>(dodragIntroCard()); });

}  // namespace
