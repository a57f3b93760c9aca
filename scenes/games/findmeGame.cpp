// The find-me game. In every turn the mascot's face hides at one of three, four or five places of
// a level picture, each place covered by a pictured object; the child taps one object to look
// behind it. A find is worth 10 points and is saved at once; a miss costs nothing; either way the
// turn ends when its sound ends and a new turn hides the face again at a random place. A 60-second
// clock runs over all turns; when it reaches 0 the result box shows the score and the best score,
// and its button starts the level again. The frame (score bar, clock, back arrow, best scores in
// "findMeGame.json", result box) is GameScene's.
//
// Stacking in the scene's view, bottom to top: the background, the effect sprite, the turn group
// (level picture, level 3's hand, face, hiding objects 1 to n), the score bar and the back arrow
// (raised above each new turn group and after each tap on an object), the result box. At a find
// the effect comes above the turn group, so that it shows over the found place until the turn ends.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/launch.h"
#include "app/sheets.h"
#include "scenes/games/gameframe.h"

namespace {

using app::Data;
using Offset = eng::Point;  // from (centerX, centerY)

template <std::size_t N>
using Row = std::array<Offset, N>;

// ---- level tables, one row per device class ----------------------------------------------------

// Hiding places: place k lies behind hiding object k.
const app::ByClass<Row<3>> kPlaces1 = {{
    {{{-300, 10}, {0, -70}, {300, 10}}},
    {{{-290, 5}, {0, -70}, {300, 10}}},
    {{{-270, 10}, {0, -70}, {270, 10}}},
    {{{-210, 10}, {0, -70}, {210, 10}}},
    {{{-260, 10}, {0, -70}, {270, 10}}},
    {{{-240, 10}, {0, -70}, {240, 10}}},
    {{{-290, 10}, {0, -70}, {300, 10}}},
}};

const app::ByClass<Row<4>> kPlaces2 = {{
    {{{-310, 10}, {-90, -50}, {130, -90}, {350, 10}}},
    {{{-310, 15}, {-90, -30}, {130, -90}, {350, 10}}},
    {{{-280, 10}, {-80, -40}, {120, -90}, {310, 10}}},
    {{{-220, 10}, {-70, -40}, {90, -90}, {240, 10}}},
    {{{-280, 10}, {-80, -40}, {115, -90}, {300, 10}}},
    {{{-250, 10}, {-70, -40}, {100, -90}, {280, 10}}},
    {{{-310, 15}, {-90, -40}, {130, -80}, {350, 10}}},
}};

const app::ByClass<Row<5>> kPlaces3 = {{
    {{{-320, -170}, {-170, 50}, {-35, -30}, {125, 60}, {330, 30}}},
    {{{-320, -140}, {-165, 50}, {-35, -30}, {130, 70}, {335, 30}}},
    {{{-290, -160}, {-150, 60}, {-30, -40}, {110, 60}, {300, 20}}},
    {{{-220, -160}, {-115, 50}, {-25, -30}, {85, 70}, {235, 30}}},
    {{{-280, -160}, {-150, 50}, {-30, -35}, {110, 60}, {295, 20}}},
    {{{-260, -160}, {-135, 50}, {-25, -30}, {100, 60}, {270, 20}}},
    {{{-320, -150}, {-165, 45}, {-35, -30}, {125, 70}, {335, 30}}},
}};

// Level 3's hand: hand place j hangs straight above hiding place j + 1.
const app::ByClass<Row<4>> kHandPlaces = {{
    {{{-170, -270}, {-35, -340}, {125, -250}, {330, -270}}},
    {{{-165, -240}, {-35, -300}, {130, -220}, {335, -240}}},
    {{{-150, -270}, {-30, -330}, {110, -250}, {300, -270}}},
    {{{-115, -270}, {-25, -330}, {85, -250}, {235, -270}}},
    {{{-150, -270}, {-30, -340}, {110, -250}, {295, -270}}},
    {{{-135, -270}, {-25, -350}, {100, -260}, {270, -290}}},
    {{{-165, -240}, {-35, -300}, {125, -210}, {335, -250}}},
}};

// Hiding objects: the canvas centres of their sprites. Their pictures lie off-centre in the
// 1024 x 768 canvas, so that each closed object covers its place.
const app::ByClass<Row<3>> kObjects1 = {{
    {{{0, 0}, {0, 0}, {0, 0}}},
    {{{-25, -10}, {0, 0}, {30, 0}}},
    {{{0, 0}, {0, 0}, {0, 0}}},
    {{{15, 0}, {0, 0}, {-18, 0}}},
    {{{10, 0}, {0, 0}, {-5, 0}}},
    {{{0, -10}, {0, 0}, {0, 0}}},
    {{{-25, 0}, {0, 0}, {30, 0}}},
}};

const app::ByClass<Row<4>> kObjects2 = {{
    {{{-15, 0}, {-90, 30}, {0, 0}, {45, 0}}},
    {{{-45, 10}, {-90, 30}, {17, -10}, {76, 0}}},
    {{{-15, 0}, {-80, 30}, {5, 0}, {40, 0}}},
    {{{5, 0}, {-65, 30}, {-5, 0}, {15, 0}}},
    {{{-10, 0}, {-80, 30}, {0, 0}, {30, 0}}},
    {{{-10, 0}, {-70, 30}, {0, 0}, {35, 0}}},
    {{{-45, 10}, {-90, 30}, {16, 0}, {76, 0}}},
}};

const app::ByClass<Row<5>> kObjects3 = {{
    {{{-110, -100}, {205, -35}, {340, -120}, {500, -25}, {705, -45}}},
    {{{-130, -100}, {170, -20}, {300, -100}, {460, -10}, {670, -40}}},
    {{{-110, -100}, {190, -35}, {305, -120}, {450, -20}, {635, -55}}},
    {{{-75, -100}, {165, -35}, {255, -120}, {365, -20}, {515, -50}}},
    {{{-95, -100}, {190, -35}, {310, -120}, {445, -20}, {630, -55}}},
    {{{-95, -100}, {165, -35}, {270, -120}, {400, -25}, {565, -60}}},
    {{{-130, -100}, {170, -25}, {300, -100}, {460, -5}, {670, -40}}},
}};

// The face's scale: levels 1 and 2, then level 3.
const app::ByClass<std::array<app::ScalePair, 2>> kFaceScales = {{
    {{{0.85f, 0.85f}, {0.65f, 0.65f}}},
    {{{0.75f, 0.75f}, {0.55f, 0.55f}}},
    {{{0.7f, 0.8f}, {0.6f, 0.7f}}},
    {{{0.55f, 0.8f}, {0.4f, 0.6f}}},
    {{{0.7f, 0.8f}, {0.6f, 0.7f}}},
    {{{0.6f, 0.8f}, {0.5f, 0.7f}}},
    {{{0.75f, 0.75f}, {0.6f, 0.6f}}},
}};

template <std::size_t N>
std::vector<Offset> rowOf(const app::ByClass<Row<N>>& table) {
  const Row<N>& r = app::byClass(table);
  return std::vector<Offset>(r.begin(), r.end());
}

// One level: its picture, its places and its hiding objects' sheets and canvas centres.
struct Level {
  const char* picture;
  std::vector<const char*> sheets;  // by object number
  std::vector<Offset> places;
  std::vector<Offset> objects;
};

Level levelLayout(int level) {
  switch (level) {
    case 1:
      return {"level1_object.png", {"level1_sheet1", "level1_sheet2", "level1_sheet3"}, rowOf(kPlaces1),
              rowOf(kObjects1)};
    case 2:
      return {"level2_object.png",
              {"level1_sheet1", "level1_sheet2", "level2_sheet1", "level1_sheet3"},
              rowOf(kPlaces2),
              rowOf(kObjects2)};
    default:
      return {"level3_object.png",
              {"level3_sheet1", "level3_sheet2", "level3_sheet2", "level3_sheet2", "level3_sheet2"},
              rowOf(kPlaces3),
              rowOf(kObjects3)};
  }
}

constexpr int kFindPoints = 10;
constexpr int kSeconds = 60;

const std::string kRight = "mgame_right.mp3";
const std::string kWrong = "mgame_wrong.mp3";
const std::string kCheers = "mgamecheers.mp3";

eng::Point onScreen(Offset o) { return {app::centerX + o.x, app::centerY + o.y}; }

const games::GameSetup kSetup = {"findMeGame.json", "menubg.jpg", "findmeGameMenu",
                                 {kRight.c_str(), kWrong.c_str(), kCheers.c_str()}};

class FindmeGame : public games::GameScene {
 public:
  FindmeGame() : GameScene(kSetup) {}

 protected:
  void build(eng::Group view) override {
    buildFrame(view, [this, view] {
      effect_ = app::sharedSprite(view, "level1_effectsheet");
      effect_.setName("effect");
      app::sheetScaling(effect_);
      effect_.setPosition(app::centerX, app::centerY);
      effect_.setVisible(false);
    });
    startTurn();
    startClock();  // at once: the first value shown is 59
  }

  void endOfTime() override {
    playSound(Data::sfxSounds + kCheers);
    turnGroup_.remove();
    resultBox("mgamemenubtn.png", [this] { restart(); });
  }

 private:
  void startTurn() {
    busyFlag = false;
    faceSpot_ = 0;
    hideSpots_.clear();
    showLevel();
    turnGroup_.remove();
    turnGroup_ = eng::engine().display().group(view());
    turnGroup_.setName("turnGroup");
    layOut();
    turnGroup_.toFront();
    raiseFrame();
  }

  void layOut() {
    eng::Random& random = eng::engine().random();
    const int lvl = level();
    const Level layout = levelLayout(lvl);
    hideSpots_ = layout.places;
    faceSpot_ = random.between(1, int(hideSpots_.size()));

    eng::Picture picture = app::scaledPicture(turnGroup_, layout.picture);
    picture.setName("levelPicture");
    picture.setPosition(app::centerX, app::centerY);

    if (lvl == 3) {
      const std::vector<Offset> handSpots = rowOf(kHandPlaces);
      const int handSpot = random.between(1, int(handSpots.size()));
      eng::Sprite hand = app::sharedSprite(turnGroup_, "level3_handsheet");
      hand.setName("hand");
      app::sheetScalingObject(hand);
      const eng::Point at = onScreen(handSpots[std::size_t(handSpot - 1)]);
      hand.setPosition(at.x, at.y);
      hand.play();
    }

    eng::Sprite face = app::sharedSprite(turnGroup_, "level1_CharSheet");
    face.setName("face");
    const app::ScalePair faceScale = app::byClass(kFaceScales)[lvl == 3 ? 1 : 0];
    face.setScale(faceScale.x, faceScale.y);
    const eng::Point faceAt = onScreen(hideSpots_[std::size_t(faceSpot_ - 1)]);
    face.setPosition(faceAt.x, faceAt.y);
    face.play();

    for (std::size_t k = 0; k < layout.sheets.size(); ++k) {
      eng::Sprite object = app::sharedSprite(turnGroup_, layout.sheets[k]);
      const int id = int(k) + 1;
      object.setName("object" + std::to_string(id));
      app::sheetScalingObject(object);
      const eng::Point at = onScreen(layout.objects[k]);
      object.setPosition(at.x, at.y);
      object.onTap([this, id](eng::Node tapped, const eng::TapEvent&) {
        guess(eng::Sprite(tapped.shared()), id);
        return true;
      });
    }
  }

  void guess(eng::Sprite object, int id) {
    if (inert()) return;
    if (!busyFlag) {
      busyFlag = true;
      object.clearTap();  // for the rest of the turn
      object.setFrame(1);
      object.play();
      // A sound that cannot be played counts as ended, so the board never stays locked.
      if (id == faceSpot_) {
        const eng::Point at = onScreen(hideSpots_[std::size_t(faceSpot_ - 1)]);
        effect_.setVisible(true);
        effect_.setPosition(at.x, at.y);
        effect_.toFront();
        effect_.setFrame(1);
        effect_.play();
        playSound(Data::sfxSounds + kRight, false, [this](bool) {
          setScore(score_ + kFindPoints);
          saveBestScore();
          settle();
        });
      } else {
        playSound(Data::sfxSounds + kWrong, false, [this](bool) { settle(); });
      }
    }
    raiseFrame();
  }

  // The end of a guess: the lock opens and, while there is time, a new turn follows.
  void settle() {
    busyFlag = false;
    if (app::data.time > 0) startTurn();
  }

  void restart() {
    app::data.time = kSeconds;
    setScore(0);
    startTurn();
    startClock();
  }

  eng::Sprite effect_;
  eng::Group turnGroup_;
  std::vector<Offset> hideSpots_;
  int faceSpot_ = 0;  // from 1; 0 between turns
};

// The frame and the first turn's level picture, and the shared sheets of every turn of the level.
app::ScenePictures pictures(const app::Data& settings) {
  app::ScenePictures p = games::framePictures(kSetup);
  const int lvl = games::levelOf(settings);
  const Level layout = levelLayout(lvl);
  p.assets.push_back(layout.picture);
  p.shared = {"level1_effectsheet", "level1_CharSheet"};
  if (lvl == 3) p.shared.push_back("level3_handsheet");
  p.shared.insert(p.shared.end(), layout.sheets.begin(), layout.sheets.end());
  return p;
}

const bool registered = app::registerScene("findmeGame", [] { return std::make_unique<FindmeGame>(); }, pictures);

}  // namespace
