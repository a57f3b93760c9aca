// The find-me game's level menu: three levels, each with 60 seconds on the clock.
#include <memory>

#include "scenes/games/levelmenu.h"

namespace {

constexpr int kFindMeSeconds = 60;

void writeFindMeSettings(const games::LevelRow& row) {
  app::data.level = row.level;
  app::data.time = kFindMeSeconds;
}

const games::LevelMenuSetup kFindMeMenu = {
    "findmegamebg.jpg", "findmegametitle.png", true, "findme_text.png", &app::Data::findMeGameOverlayFlag,
    "findmeGame",       writeFindMeSettings,
};

const bool registered =
    app::registerScene("findmeGameMenu", [] { return std::make_unique<games::LevelMenu>(kFindMeMenu); });

}  // namespace
