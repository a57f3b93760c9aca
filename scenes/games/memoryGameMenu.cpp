// The memory card game's level menu: three levels of 6, 8 and 20 cards with their card backs. The
// game sets its clock itself at every new board, so this menu writes no time.
#include <memory>

#include "scenes/games/levelmenu.h"

namespace {

void writeMemorySettings(const games::LevelRow& row) {
  app::data.levelValue = row.levelValue;
  app::data.pairValue = row.pairValue;
  app::data.level = row.level;
  app::data.coverImg = row.coverImg;
}

const games::LevelMenuSetup kMemoryMenu = {
    "mgamebg.jpg", "mgametitle.png", false, "mgame_text.png", &app::Data::mGameOverlayFlag, "memoryGame",
    writeMemorySettings,
};

const bool registered =
    app::registerScene("memoryGameMenu", [] { return std::make_unique<games::LevelMenu>(kMemoryMenu); });

}  // namespace
