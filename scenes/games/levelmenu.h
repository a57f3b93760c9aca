// A game's level menu: the background, the music switch, the corner back button to the games hub,
// the title with the three level buttons beside it, the menu music and, on the first visit in a
// run, the instructions card. A level button dims, clicks and, when the click ends, writes its
// level's settings into `data` and switches to the game. The two menus differ only by the
// LevelMenuSetup they are given.
#pragma once

#include <array>
#include <string>

#include "app/data.h"
#include "app/scene.h"
#include "engine/engine.h"

namespace games {

// One row of the level table, the same for both menus.
struct LevelRow {
  const char* picture;  // of data.assets
  const char* name;     // the button's name, which chooses the row
  float dy;             // the button centre's offset from centerY
  int level;
  int levelValue;       // memory: cards on the board
  int pairValue;        // memory: pairs on the board
  const char* coverImg; // memory: base name of the card backs
};

inline constexpr std::array<LevelRow, 3> kLevelRows = {{
    {"mgameeasybtn.png", "Easy", -150, 1, 6, 3, "mgameeasy"},
    {"mgamemediumbtn.png", "Medium", 0, 2, 8, 4, "mgamemedium"},
    {"mgamehardbtn.png", "Hard", 150, 3, 20, 10, "mgamehard"},
}};

// The row of a button's name: "Easy" and "Medium" are theirs, any other name is the hard level.
const LevelRow& levelRow(const std::string& name);

struct LevelMenuSetup {
  const char* background;   // of data.assets, stretched over the screen
  const char* title;        // of data.assets
  bool titleOnBottom;       // the title's bottom on the screen's bottom (else centred on centerY)
  const char* card;         // the instructions card's picture
  bool app::Data::*firstVisit;  // true while the card is still to be shown in this run
  const char* game;         // the scene a level button opens
  void (*writeSettings)(app::Data& settings, const LevelRow& row);  // the level settings the game reads
};

// What a level menu's build shows with these settings (the instructions card on a first visit).
app::ScenePictures levelMenuPictures(const LevelMenuSetup& setup, const app::Data& settings);

class LevelMenu : public app::SceneBase {
 public:
  explicit LevelMenu(const LevelMenuSetup& setup) : setup_(setup) {}

 protected:
  void build(eng::Group view) override;

 private:
  void levelTap(eng::Node button);
  void setMusic(bool off);
  void showInstructionsCard();

  const LevelMenuSetup& setup_;
  eng::PlayHandle music_;
  eng::Picture on_;
  eng::Picture off_;
};

}  // namespace games
