/*
 * Gives a timed game its common frame: score bar, countdown, back arrow, boxes laid over the view,
 * and best scores kept per level in a JSON file. A derived scene calls buildFrame first, because
 * it creates the texts and loads the records that the other methods use, and then startClock,
 * which ticks until app::data.time runs out and hands over to endOfTime. Level, time and best
 * score live in app::data, so level and time have to be set before the scene is built. busyFlag is
 * the shared lock: while it is set, the back arrow and the box button ignore taps.
 */
#include "scenes/games/gameframe.h"

#include <algorithm>
#include <cmath>
#include <climits>

#include "app/buttons.h"
#include "app/launch.h"

namespace games {

using app::Data;

// ---- best-score files -----------------------------------------------------------------------

int recordedBest(const eng::Json& records, int level) {
  // Levels count from 1 and array entries from 0. A file with one record asked for level 2 gives
  // 0, as does any other missing or malformed entry.
  if (!records.is_array() || level < 1 || std::size_t(level) > records.size()) return 0;
  const eng::Json& record = records[std::size_t(level - 1)];
  if (!record.is_object()) return 0;
  auto it = record.find("highScore");
  if (it == record.end() || !it->is_number()) return 0;
  // Unsigned is tested first because it also counts as an integer; read as signed, a huge value
  // could turn negative and be clamped to 0. 3000000000 becomes INT_MAX.
  if (it->is_number_unsigned()) return int(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT_MAX));
  if (it->is_number_integer()) return int(std::clamp<std::int64_t>(it->get<std::int64_t>(), 0, INT_MAX));
  const double v = it->get<double>();
  if (!(v >= 0)) return 0;  // negative or not a number
  // The bound is checked before the cast, since converting a double outside int's range is
  // undefined. 12.7 gives 12.
  return v >= double(INT_MAX) ? INT_MAX : int(std::floor(v));
}

// Updates one level's record in place and leaves the other records and fields alone. The level
// must be at least 1; saveBestScore passes the clamped one.
void storeBest(eng::Json& records, int level, int best) {
  if (!records.is_array()) records = eng::Json::array();
  while (records.size() < std::size_t(std::max(kLevels, level))) records.push_back(eng::Json{{"highScore", 0}});
  // The reference is taken only after the padding above, which makes the entry exist and may move
  // the array's elements.
  eng::Json& record = records[std::size_t(level - 1)];
  if (!record.is_object()) record = eng::Json::object();
  record["highScore"] = best;
}

// ---- texts ----------------------------------------------------------------------------------

eng::Text gameText(eng::Group parent, const std::string& text, float size, float anchorX, float anchorY) {
  eng::TextStyle style;
  style.font = Data::font;
  style.size = size;
  eng::Text t = eng::engine().display().text(parent, text, style);
  t.setColor(eng::Color{0, 0, 0, 1});
  t.setAnchor(anchorX, anchorY);
  return t;
}

// ---- the game scene -------------------------------------------------------------------------

namespace {

constexpr float kBandHeight = 100;
// Half of kBandHeight, so that the texts sit centred in the band; the two change together.
constexpr float kBarMiddle = 50;
constexpr eng::Ms kTick = 1000;
const std::string kMusic = "menu_nomalbg.mp3";

// The result box's texts by device class: the score's size as a factor of fontSize, the score's
// top-left corner from the box's top-left, the best's bottom-left corner from the box's
// bottom-right (both inwards).
struct BoxLayout {
  float sizeFactor;
  float scoreDx, scoreDy;
  float bestDx, bestDy;
};

const app::ByClass<BoxLayout>& boxLayouts() {
  static const app::ByClass<BoxLayout> t = {{
      {2.5f, 70, 120, 210, 56},  // ipad
      {2.5f, 70, 120, 210, 56},  // iphoneTall
      {1.8f, 35, 65, 120, 30},   // otherUpTo800
      {1.4f, 35, 65, 95, 30},    // otherUpTo860
      {2.f, 65, 120, 190, 56},   // otherUpTo960
      {2.f, 60, 120, 170, 53},   // otherOver960
      {2.5f, 70, 120, 210, 56},  // iphoneOther
  }};
  return t;
}

}  // namespace

app::ScenePictures framePictures(const GameSetup& setup) { return {{setup.background}, {}}; }

GameScene::GameScene(GameSetup setup) : SceneBase(app::SceneRelease::phaseSplitRelease), setup_(std::move(setup)) {}

int levelOf(const app::Data& settings) { return std::clamp(settings.level, 1, kLevels); }

int GameScene::level() { return levelOf(app::data); }

void GameScene::buildFrame(eng::Group view, const std::function<void()>& underBackArrow) {
  eng::Engine& e = eng::engine();
  clockTimerList.clear();
  score_ = 0;

  levelRecords = app::fetchData(setup_.bestScoreFile, eng::Dir::Documents);
  app::data.highScore = recordedBest(levelRecords, level());

  e.audio().load(Data::sfxSounds + kMusic);
  if (!app::data.soundFlag) playSound(Data::sfxSounds + kMusic, true);
  // The list holds bare pointers, so the strings behind them must outlive the scene, as
  // FindmeGame's file-level constants do.
  for (const char* s : setup_.sounds) e.audio().load(Data::sfxSounds + s);

  eng::Picture background = app::centredPicture(view, Data::assets + setup_.background, app::BW, app::BH);
  background.setName("background");
  app::inputBlocker(background);

  band_ = e.display().rect(view, app::W, kBandHeight);
  band_.setName("scoreBand");
  band_.setFill(eng::Color{1, 1, 1, 1});
  band_.setAnchor(0, 0);
  band_.setPosition(0, 0);
  levelText_ = barText(view, "levelText", "Level " + std::to_string(app::data.level), 0.5f, app::centerX);
  scoreText_ = barText(view, "scoreText", "Score: " + std::to_string(score_), 0.f, 10);
  // Label and value are both pinned by their right edges, at W - 70 and W - 10, so the value has
  // 60 units to grow leftwards before it meets the label.
  timeLabel_ = barText(view, "timeLabel", "Time: ", 1.f, app::W - 70);
  timeValue_ = barText(view, "timeValue", std::to_string(app::data.time), 1.f, app::W - 10);

  // Runs between the bar and the arrow, so whatever it adds to the view starts out beneath the
  // arrow. It may be empty.
  if (underBackArrow) underBackArrow();

  back_ = app::backButton(view);
  back_.setName("back");
  mayShowAtOnce(setup_.levelMenu);
  back_.onTap([this](eng::Node, const eng::TapEvent&) {
    // A guess in progress holds busyFlag, so the arrow does nothing until the turn settles.
    if (inert() || busyFlag) return true;
    busyFlag = true;
    saveBestScore();
    app::switchToScene(setup_.levelMenu);
    return true;
  });
}

eng::Text GameScene::barText(eng::Group view, const std::string& name, const std::string& text, float anchorX,
                             float x) {
  eng::Text t = gameText(view, text, Data::fontSize, anchorX, 0.5f);
  t.setName(name);
  t.setPosition(x, kBarMiddle);
  return t;
}

void GameScene::setScore(int score) {
  score_ = score;
  scoreText_.setText("Score: " + std::to_string(score_));
}

void GameScene::showLevel() { levelText_.setText("Level " + std::to_string(app::data.level)); }

// Brings the nodes forward one by one, so the list order is their stacking: the band must come
// first or it would cover the texts. Call it after anything else is brought to the front.
void GameScene::raiseFrame() {
  for (eng::Node n : {eng::Node(band_), eng::Node(levelText_), eng::Node(scoreText_), eng::Node(timeLabel_),
                      eng::Node(timeValue_), eng::Node(back_)})
    n.toFront();
}

void GameScene::startClock() {
  // Without this, a restart while a tick is pending would leave two chains counting down together.
  stopClock();
  clockTick();
}

void GameScene::stopClock() { cancelAll(clockTimerList); }

// Counts down before showing, so a start at 60 shows 59 at once, and a start at 1 ends the game
// immediately.
void GameScene::clockTick() {
  app::data.time -= 1;
  timeValue_.setText(std::to_string(app::data.time));
  if (app::data.time <= 0) {
    stopClock();
    endOfTime();
    return;
  }
  startTimer(clockTimerList, kTick, [this] { clockTick(); });
}

// With a best of 30, a score of 40 raises it to 40 and a score of 20 leaves it. The file is
// written either way.
void GameScene::saveBestScore() {
  const int best = app::data.highScore.value_or(0);
  if (score_ > best) app::data.highScore = score_;
  storeBest(levelRecords, level(), app::data.highScore.value_or(0));
  app::saveData(levelRecords, setup_.bestScoreFile);
}

// Shows the best score from app::data without saving, so a game must have called saveBestScore
// beforehand, as FindmeGame does at each find.
eng::Group GameScene::resultBox(const std::string& buttonPicture, std::function<void()> action) {
  const auto scores = [this](eng::Group box, eng::Picture frame) {
    const BoxLayout& layout = app::byClass(boxLayouts());
    frame.setName("scoreBox");
    const eng::Rect bounds = frame.contentBounds();
    const float size = Data::fontSize * layout.sizeFactor;
    eng::Text scoreNumber = gameText(box, std::to_string(score_), size, 0, 0);
    scoreNumber.setName("boxScore");
    scoreNumber.setPosition(bounds.left() + layout.scoreDx, bounds.top() + layout.scoreDy);
    eng::Text bestNumber = gameText(box, std::to_string(app::data.highScore.value_or(0)), size / 2, 0, 1);
    bestNumber.setName("boxBest");
    // The anchor is the text's bottom-left corner, so on an ipad it starts 210 left of the frame's
    // right edge and 56 above its bottom, and grows rightwards.
    bestNumber.setPosition(bounds.right() - layout.bestDx, bounds.bottom() - layout.bestDy);
  };
  return overlayBox({"resultBox", app::BW, app::BH, "mgamescorebox.png", buttonPicture, "boxButton"}, scores,
                    std::move(action));
}

eng::Group GameScene::overlayBox(const BoxParts& parts,
                                 const std::function<void(eng::Group, eng::Picture)>& inside,
                                 std::function<void()> action) {
  eng::Display& display = eng::engine().display();
  eng::Group box = display.group(view());
  box.setName(parts.name);

  app::inputBlocker(app::centredPicture(box, Data::assets + "mgamebg.jpg", parts.width, parts.height));

  eng::Picture frame = display.picture(box, Data::assets + parts.frame);
  app::scalingObject(frame);
  frame.setPosition(app::centerX, app::centerY);
  const eng::Rect bounds = frame.contentBounds();
  if (inside) inside(box, frame);

  eng::Picture button = app::scaledPicture(box, parts.button);
  button.setName(parts.buttonName);
  button.setPosition(bounds.right(), bounds.top() + bounds.height / 2);
  // The lock is still set when action runs, so action has to clear it or the back arrow stays
  // dead; FindmeGame's restart does so through startTurn.
  button.onTap([this, box, action = std::move(action)](eng::Node, const eng::TapEvent&) mutable {
    if (inert() || busyFlag) return true;
    busyFlag = true;
    box.remove();
    action();
    return true;
  });
  return box;
}

// Clock ticks have a list of their own, so stopClock can end them without touching the other
// timers; here all three lists go.
void GameScene::cancelLists() {
  cancelAll(timerList);
  cancelAll(clockTimerList);
  cancelAll(transitionList);
}

}  // namespace games
