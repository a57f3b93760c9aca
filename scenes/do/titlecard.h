// The Do section's two title cards, "bodyguard.png" before the drag activity and "do_quiz_title.png"
// before the quiz: a title standing on the bottom edge of the background, scaled by a table of its
// own, switching on by itself after 2000 ms with no sound and no input.
#pragma once

#include <string>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"

namespace dosection {

// The title scale by device class; the two cards differ only on iphoneOther.
inline app::ByClass<app::ScalePair> titleScale(app::ScalePair iphoneOther) {
  return {{
      {0.5f, 0.5f},    // ipad
      {0.42f, 0.42f},  // iphoneTall
      {0.37f, 0.42f},  // otherUpTo800
      {0.27f, 0.42f},  // otherUpTo860
      {0.37f, 0.42f},  // otherUpTo960
      {0.4f, 0.5f},    // otherOver960
      iphoneOther,
  }};
}

inline constexpr eng::Ms kTitleCardTime = 2000;

inline app::IntroCardSpec titleCard(const std::string& file, app::ScalePair iphoneOther, const std::string& next) {
  app::IntroCardSpec card;
  card.delay = kTitleCardTime;
  card.next = next;
  card.title = [file, scale = app::byClass(titleScale(iphoneOther))](eng::Group content) {
    eng::Picture title = app::scaledPicture(content, file, scale);
    title.setAnchor(0.5f, 1);
    title.setPosition(app::centerX, app::centerY + app::BH / 2);  // the background's bottom edge
  };
  return card;
}

// What a title card's build shows: the background and its title.
inline app::ScenePictures titleCardPictures(const std::string& file) { return {{"background.jpg", file}, {}}; }

}  // namespace dosection
