// The name of a section whose scenes are not built yet, written large on its stand-in screen.
#pragma once

#include <string>

#include "app/data.h"
#include "app/launch.h"
#include "engine/engine.h"

namespace app {

inline eng::Text standInTitle(eng::Group parent, const std::string& text) {
  eng::TextStyle style;
  style.font = Data::articleFontHadder;
  style.size = 2 * Data::fontSize;
  eng::Text title = eng::engine().display().text(parent, text, style);
  title.setColor(eng::Color{0, 0, 0, 1});
  title.setPosition(centerX, centerY - 200);
  return title;
}

}  // namespace app
