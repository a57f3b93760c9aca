// The memory card game's level menu: three levels of 6, 8 and 20 cards with their card backs. The
// game sets its clock itself at every new board, so this menu writes no time.
#include <memory>

#include "scenes/games/levelmenu.h"

namespace {

void writeMemorySettings(app::Data& settings, const games::LevelRow& row) {
  settings.levelValue = row.levelValue;
  settings.pairValue = row.pairValue;
  settings.level = row.level;
  settings.coverImg = row.coverImg;
}

const games::LevelMenuSetup kMemoryMenu = {
    "mgamebg.jpg", "mgametitle.png", false, "mgame_text.png", &app::Data::mGameOverlayFlag, "memoryGame",
    writeMemorySettings,
};

const bool registered = app::registerScene(
    "memoryGameMenu", [] { return std::make_unique<games::LevelMenu>(kMemoryMenu); },
    [](const app::Data& settings) { return games::levelMenuPictures(kMemoryMenu, settings); });

}  // namespace
