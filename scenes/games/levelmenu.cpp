/*
 * Builds a menu from a LevelMenuSetup and carries the child's choice into the game through
 * app::data. The build lays the pictures from the background up and places the title before the
 * buttons, whose x depends on it. It then starts the music and applies the stored switch state
 * through setMusic. A level tap looks up its row by the button's name, prefetches the game with a
 * copy of the settings, and writes the real settings when the click ends, just before leaving.
 */
#include "scenes/games/levelmenu.h"

#include "app/buttons.h"
#include "app/launch.h"

namespace games {

using app::Data;

namespace {

const std::string kMusic = Data::sfxSounds + "menu_nomalbg.mp3";
const std::string kClick = "menuclick.mp3";

// The title's left edge and its scale, which the level buttons share, by device class.
struct TitlePlace {
  float x;
  app::ScalePair scale;
};

const app::ByClass<TitlePlace>& titlePlaces() {
  static const app::ByClass<TitlePlace> t = {{
      {70, {0.45f, 0.45f}},   // ipad
      {160, {0.4f, 0.4f}},    // iphoneTall
      {40, {0.45f, 0.5f}},    // otherUpTo800
      {130, {0.35f, 0.5f}},   // otherUpTo860
      {45, {0.44f, 0.5f}},    // otherUpTo960
      {110, {0.4f, 0.5f}},    // otherOver960
      {80, {0.4f, 0.4f}},     // iphoneOther
  }};
  return t;
}

eng::Picture switchPicture(eng::Group parent, const char* file, const char* name) {
  eng::Picture p = app::scaledPicture(parent, file);
  p.setName(name);
  // Both switch pictures share this spot; setMusic shows one and hides the other, so the visible
  // one takes the tap.
  p.setPosition(app::W - 50, 50);
  return p;
}

}  // namespace

const LevelRow& levelRow(const std::string& name) {
  for (const LevelRow& row : kLevelRows)
    if (name == row.name) return row;
  return kLevelRows.back();
}

app::ScenePictures levelMenuPictures(const LevelMenuSetup& setup, const app::Data& settings) {
  app::ScenePictures p{
      {setup.background, "mgamesoundonbtn.png", "mgamesoundoffbtn.png", "articleback.png", setup.title}, {}};
  for (const LevelRow& row : kLevelRows) p.assets.push_back(row.picture);
  // Reads the flag that build clears, so this list must be made before the build to include the
  // card.
  if (settings.*setup.firstVisit) p.assets.push_back(setup.card);
  return p;
}

void LevelMenu::build(eng::Group) {
  eng::Engine& e = eng::engine();
  e.audio().load(kMusic);
  e.audio().load(Data::sfxSounds + kClick);

  app::centredPicture(contentGroup, Data::assets + setup_.background, app::BW, app::BH).setName("background");

  on_ = switchPicture(contentGroup, "mgamesoundonbtn.png", "ON");
  off_ = switchPicture(contentGroup, "mgamesoundoffbtn.png", "OFF");
  // The ON picture shows while music plays, so tapping it passes true, which means off.
  on_.onTap([this](eng::Node, const eng::TapEvent&) {
    setMusic(true);
    return true;
  });
  off_.onTap([this](eng::Node, const eng::TapEvent&) {
    setMusic(false);
    return true;
  });

  eng::Picture back = app::cornerBackButton(contentGroup);
  back.setName("back");
  back.onTap(app::leavingAtOnceTap(*this, "gameMenu"));

  const TitlePlace& place = app::byClass(titlePlaces());
  eng::Picture title = app::scaledPicture(contentGroup, setup_.title, place.scale);
  title.setName("title");
  if (setup_.titleOnBottom) {
    title.setAnchor(0, 1);
    title.setPosition(place.x, app::centerY + app::BH / 2);
  } else {
    title.setAnchor(0, 0.5f);
    title.setPosition(place.x, app::centerY);
  }

  // Measured after the title is scaled, anchored and placed, so the buttons start 10 units right
  // of its actual edge on every device class.
  const float buttonsX = title.contentBounds().right() + 10;
  for (const LevelRow& row : kLevelRows) {
    eng::Picture button = app::scaledPicture(contentGroup, row.picture, place.scale);
    button.setName(row.name);
    button.setAnchor(0, 0.5f);
    button.setPosition(buttonsX, app::centerY + row.dy);
    button.onTap([this](eng::Node tapped, const eng::TapEvent&) {
      levelTap(tapped);
      return true;
    });
  }

  // setMusic acts on music_, so the handle must be stored first.
  music_ = playSound(kMusic, true);
  // Switched off: the music is paused before anything of it is heard.
  setMusic(app::data.soundFlag);

  if (app::data.*setup_.firstVisit) {
    // Cleared before the card is shown, so coming back to this menu in the same run shows no card.
    app::data.*setup_.firstVisit = false;
    showInstructionsCard();
  }
}

void LevelMenu::setMusic(bool off) {
  on_.setVisible(!off);
  off_.setVisible(off);
  app::data.soundFlag = off;
  if (off)
    eng::engine().audio().pause(music_);
  else
    eng::engine().audio().resume(music_);
}

// For example, "Medium" finds level 2 with levelValue 8 and pairValue 4, which the memory game
// turns into an 8-card board with 60 seconds. busyFlag stays set here, so further level taps
// during the click are ignored.
void LevelMenu::levelTap(eng::Node button) {
  if (inert() || busyFlag) return;
  busyFlag = true;
  button.setAlpha(0.5f);
  const LevelRow& row = levelRow(button.name());
  // The game is decided: it is readied, with the settings it will read, while the click plays.
  Data settings = app::data;
  setup_.writeSettings(settings, row);
  app::prefetchScene(setup_.game, settings);
  // A click that cannot be played still leads to the game.
  playSound(Data::sfxSounds + kClick, false, [this, &row](bool) {
    setup_.writeSettings(app::data, row);
    leave(setup_.game);
  });
}

void LevelMenu::showInstructionsCard() {
  eng::Group card = extraGroup();
  card.setName("instructionsCard");
  eng::Box shade = eng::engine().display().rect(card, app::BW, app::BH);
  shade.setFill(eng::Color{0, 0, 0, 1});
  shade.setAlpha(0.5f);
  shade.setPosition(app::centerX, app::centerY);
  app::scaledPicture(card, setup_.card).setPosition(app::centerX, app::centerY);
  // Until the first tap removes it, the card keeps every tap and touch from the menu beneath.
  app::inputBlocker(shade);
  // The shade is part of the card's group, so removing the group takes the blocker away too and
  // the menu can be tapped again.
  shade.onTap([card](eng::Node, const eng::TapEvent&) mutable {
    card.remove();
    return true;
  });
}

}  // namespace games
