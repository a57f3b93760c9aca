// The find-me game's level menu: three levels, each with 60 seconds on the clock.
#include <memory>

#include "scenes/games/levelmenu.h"

namespace {

constexpr int kFindMeSeconds = 60;

void writeFindMeSettings(app::Data& settings, const games::LevelRow& row) {
  settings.level = row.level;
  settings.time = kFindMeSeconds;
}

const games::LevelMenuSetup kFindMeMenu = {
    "findmegamebg.jpg", "findmegametitle.png", true, "findme_text.png", &app::Data::findMeGameOverlayFlag,
    "findmeGame",       writeFindMeSettings,
};

const bool registered = app::registerScene(
    "findmeGameMenu", [] { return std::make_unique<games::LevelMenu>(kFindMeMenu); },
    [](const app::Data& settings) { return games::levelMenuPictures(kFindMeMenu, settings); });

}  // namespace
