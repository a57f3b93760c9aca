// The shared settings record `data` and its helpers: picture loaders for double-resolution art,
// scale helpers and tables by device class, and the JSON file reader and writer.
#pragma once

#include <optional>
#include <string>

#include "app/launch.h"
#include "engine/engine.h"

namespace app {

// The one record that every scene reaches. Nothing of it is stored: every launch starts from the
// values below. The folder prefixes, the scene prefix and the fonts are fixed.
struct Data {
  static inline const std::string assets = "assets/";
  static inline const std::string sprites = "sprites";
  static inline const std::string sfxSounds = "sounds/sfx/";
  static inline const std::string selectSounds = "sounds/english/";
  // Put in front of a scene's name to form its identifier for the scene manager.
  static inline const std::string scenePrefix = "scene.";
  static inline const std::string font = "Sketch Block Bold";
  static inline const std::string articleFontHadder = "Tahoma Negreta";
  static inline const std::string articleFont = "Tahoma Normal";
  static constexpr float fontSize = 46;

  std::string charName = "girl";  // the child of the What story: "girl" or "boy"
  int levelValue = 0;             // memory cards on the board
  int pairValue = 0;              // pairs that win the memory game
  int level = 0;                  // the chosen game level, 1 to 3
  std::string coverImg;           // base name of the memory card-back picture
  bool soundFlag = false;         // true while the games' music is off
  int time = 0;                   // the game clock in seconds
  bool mGameOverlayFlag = true;   // the memory game's instructions card is still to be shown
  bool findMeGameOverlayFlag = true;
  std::optional<int> highScore;  // best score of the level being played; none until a game shows
};

extern Data data;

// Gives every field of `data` its initial value (start-up does this once).
void resetData();

// A picture drawn at double resolution, shown at half its pixel size: base size = the file's pixel
// size in content units, scale 0.5, centre anchor, on the stage (in no scene's group) where a new
// picture stands, until the caller inserts and places it. The path is used unchanged.
eng::Picture loadRetinaGraphicPng(const std::string& path);
eng::Picture loadRetinaGraphicJpg(const std::string& path);

// An x / y scale pair.
struct ScalePair {
  float x;
  float y;
};

// loadRetinaGraphicPng of Data::assets + file, scaled by scalingObject (or set to `scale`) and
// inserted in `parent`, still centre-anchored at the origin for the caller to place.
eng::Picture scaledPicture(eng::Group parent, const std::string& file);
eng::Picture scaledPicture(eng::Group parent, const std::string& file, ScalePair scale);

// Set (not multiply) the object's x and y scale to the pair of the device class.
void scalingObject(eng::Node object);       // pictures, texts, logos, cards, buttons
void sheetScalingObject(eng::Node object);  // still home, back and close buttons
void sheetScaling(eng::Node object);        // full-canvas animations, arrows, loading animation

// The tables behind the helpers, by class.
const ByClass<ScalePair>& scalingObjectTable();
const ByClass<ScalePair>& sheetScalingObjectTable();
const ByClass<ScalePair>& sheetScalingTable();
const ByClass<ScalePair>& pageScalingTable();
const ByClass<float>& nextOffsetXTable();
const ByClass<float>& backOffsetXTable();

// Values for the device class that scenes apply themselves.
ScalePair pageScaling();  // the leading full-canvas sprite of a story page or lesson
float nextOffsetX();      // the next arrow's x offset from centerX
float backOffsetX();      // the back arrow's x offset from centerX

// The decoded JSON content of the named file in the directory, or an empty list when the file
// cannot be opened or does not hold JSON.
eng::Json fetchData(const std::string& name, eng::Dir dir);

// Writes the table as JSON over the named file in the documents directory (created when missing).
// The old file is replaced as a whole or, when the write fails, left as it was; a failure is
// traced as one console line. In a window the disk's work is done off the main thread (see
// `Engine::writeDocument`); a later `fetchData` of the file reads what was written.
void saveData(const eng::Json& table, const std::string& name);

}  // namespace app
