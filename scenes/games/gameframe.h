// The frame that both games share: the background that swallows input, the score bar with the
// level, the score and the clock, the clock itself, the back arrow that saves and returns to the
// level menu, the best score of each level kept in a JSON file of the documents folder, the result
// box, the music rule and the release on hide (phaseSplitRelease: no contentGroup, no cleanUp).
//
// A game derives from GameScene, builds the frame at show, then its first board or turn, and
// supplies its end of time. Everything here runs on the event thread, one handler after another.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/scene.h"
#include "engine/engine.h"

namespace games {

// ---- best-score files -----------------------------------------------------------------------
// A file holds a JSON list with one record per level, in level order; a record's "highScore" is
// the best score of its level. The readers are forgiving, since the file lives in the documents
// folder and may be damaged: whatever cannot be read counts as a best of 0, and the next save
// writes a list of (at least) three records, keeping every other key and record as it was.

inline constexpr int kLevels = 3;

// The best score of a level (1 to 3) in the records as read: a non-negative number, cut to a
// whole number; 0 for a record that is missing or has no such number.
int recordedBest(const eng::Json& records, int level);

// Sets the best score of a level in the records, repairing what it must: a table that is not a
// list becomes an empty list, a list shorter than three is filled up with records of best 0, and a
// level record that is not an object becomes one. Nothing else changes.
void storeBest(eng::Json& records, int level, int best);

// ---- the game scene -------------------------------------------------------------------------

struct GameSetup {
  const char* bestScoreFile;  // in the documents folder, e.g. "mGame.json"
  const char* background;     // picture of data.assets, stretched over the screen
  const char* levelMenu;      // the scene the back arrow returns to
  std::vector<const char*> sounds;  // the game's effect sounds, of data.sfxSounds, loaded at show
};

// The level a settings record has a game play, 1 to 3, as its level menu set it.
int levelOf(const app::Data& settings);

// What the frame's build shows: its background (the back arrow is a shared sheet).
app::ScenePictures framePictures(const GameSetup& setup);

class GameScene : public app::SceneBase {
 public:
  explicit GameScene(GameSetup setup);

  // Read access for tests and helpers.
  int score() const { return score_; }

 protected:
  // Show steps 1 to 8: empty lists and score 0, the best scores from the file and data.highScore,
  // the music unless it is switched off, the sounds, the background, the score bar, then
  // `underBackArrow` (the find-me effect), then the back arrow.
  void buildFrame(eng::Group view, const std::function<void()>& underBackArrow = {});

  // The score, shown in the score bar as "Score: n".
  void setScore(int score);
  // Shows "Level n" in the score bar again.
  void showLevel();
  // Raises the score bar's band, its four texts and the back arrow above everything, in that order.
  void raiseFrame();

  // Starts the clock from data.time: cancels any tick still pending, then runs the first tick at
  // once, so the first value shown is the limit minus 1.
  void startClock();
  // One step of the clock: time - 1, shown; at 0 the clock stops and the game's time is up,
  // otherwise the next step follows in 1000 ms.
  void clockTick();
  // Cancels the clock's pending ticks.
  void stopClock();
  // The game's end of time, run by the tick that brings the clock to 0.
  virtual void endOfTime() = 0;

  // The best-score rule (a strictly greater score replaces the best) and the rewrite of the whole
  // best-score file.
  void saveBestScore();

  // Shows the box with the score, the best score and one button on top of everything. The button
  // acts only while busyFlag is clear: it sets the flag, removes the box and runs `action`, which
  // starts a new board or turn.
  eng::Group resultBox(const std::string& buttonPicture, std::function<void()> action);

  // What a box over the game is made of (pictures of data.assets).
  struct BoxParts {
    const char* name;          // of the box's group
    float width;               // of its background
    float height;
    const char* frame;         // the box's picture
    std::string button;        // the button's picture
    const char* buttonName;
  };
  // A box on top of everything, lowest layer first: "mgamebg.jpg" stretched to width x height and
  // keeping every tap and touch from the game beneath, the frame picture scaled by scalingObject
  // and centred, what `inside` adds (given the box and the placed frame), then the button scaled by
  // scalingObject at the middle of the frame's right edge. The button acts only while busyFlag is
  // clear: it sets the flag, removes the box and runs `action`.
  eng::Group overlayBox(const BoxParts& parts, const std::function<void(eng::Group, eng::Picture)>& inside,
                        std::function<void()> action);

  // Hide "will": the timerList, the clock's ticks and the transitionList.
  void cancelLists() override;

  // The level being played, 1 to 3, as the level menu set it.
  static int level();

  int score_ = 0;
  eng::Json levelRecords;
  app::TimerList clockTimerList;

 private:
  eng::Text barText(eng::Group view, const std::string& name, const std::string& text, float anchorX, float x);

  GameSetup setup_;
  eng::Box band_;
  eng::Text levelText_;
  eng::Text scoreText_;
  eng::Text timeLabel_;
  eng::Text timeValue_;
  eng::Sprite back_;
};

// A text in the games' font, black, anchored at (anchorX, anchorY) of its box.
eng::Text gameText(eng::Group parent, const std::string& text, float size, float anchorX, float anchorY);

}  // namespace games
