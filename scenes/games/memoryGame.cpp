// The memory card game. The level menu sets the number of cards (6, 8 or 20), the number of pairs
// and the card backs; the game lays the cards out face down in a grid, the child turns two at a
// time, and a matching pair scores 10 points and leaves the board. A cleared board shows the score
// and the best score and offers the next board with the score kept; when the clock runs out an
// end-of-time box offers a fresh start at score 0. The frame around the board (score bar, clock,
// back arrow, best scores in "mGame.json", result box) is GameScene's.
//
// busyFlag locks the board for 150 ms after a pair's first card and while a comparison settles;
// a comparison takes effect only when its sound ends (or, when the sound cannot be played, at
// once), never before.
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/launch.h"
#include "scenes/games/gameframe.h"

namespace {

using app::Data;

// A board by its number of cards: where the first card goes, when a row wraps, the row step and the
// clock's limit; positions as fractions of the content area. The x step follows the level.
struct BoardLayout {
  int cards;
  float startX, startY;
  int perRow;
  float stepY;
  int seconds;
};

constexpr std::array<BoardLayout, 3> kBoards = {{
    {6, 0.28f, 0.40f, 3, 0.32f, 30},
    {8, 0.16f, 0.40f, 4, 0.32f, 60},
    {20, 0.20f, 0.27f, 5, 0.20f, 120},  // and any other count
}};

float stepX(int level) { return level == 3 ? 0.15f : 0.225f; }

const BoardLayout& boardLayout(int cards) {
  for (const BoardLayout& b : kBoards)
    if (b.cards == cards) return b;
  return kBoards.back();
}

// The cards' scale on level 3; levels 1 and 2 use scalingObject.
const app::ByClass<app::ScalePair>& hardCardScales() {
  static const app::ByClass<app::ScalePair> t = {{
      {0.35f, 0.35f},  // ipad
      {0.3f, 0.3f},    // iphoneTall
      {0.22f, 0.25f},  // otherUpTo800
      {0.22f, 0.32f},  // otherUpTo860
      {0.22f, 0.25f},  // otherUpTo960
      {0.29f, 0.39f},  // otherOver960
      {0.3f, 0.3f},    // iphoneOther
  }};
  return t;
}

constexpr eng::Ms kFlipTime = 200;
constexpr eng::Ms kHalfFlip = 100;
constexpr eng::Ms kFirstCardLock = 150;
constexpr float kUnseen = 0.01f;
constexpr int kPairPoints = 10;

const std::string kRight = "mgame_right.mp3";
const std::string kWrong = "mgame_wrong.mp3";
const std::string kCheers = "mgamecheers.mp3";
const std::string kTimeOver = "mgametimeover.mp3";

struct Card {
  eng::Picture face;   // carries the pair number (myName) and the place (number, from 1)
  eng::Picture cover;  // above the face; takes no taps
  int myName = 0;
  int number = 0;
  float xScale = 1;  // face down; face up both pictures show at its negative
  // The steps of the card's latest turn, so that turning it back can stop what is left of them.
  eng::TimerHandle fade;
  eng::TransitionHandle faceTurn;
  eng::TransitionHandle coverTurn;
};

const games::GameSetup kSetup = {"mGame.json", "mgamebg.jpg", "memoryGameMenu",
                                 {kRight.c_str(), kWrong.c_str(), kCheers.c_str(), kTimeOver.c_str()}};

// The pair a card of the board shows: values 1 to n, the second half repeating the first.
int pairOf(int value, int cards) { return value > cards / 2 ? value - cards / 2 : value; }
// The pictures of a card (files of data.assets): a face of a pair, in one of the two picture
// variants, and the card back of a level.
std::string facePicture(int pair, int variant) {
  return "mgame0" + std::to_string(pair) + "_" + std::to_string(variant) + ".png";
}
std::string coverPicture(const std::string& coverImg) { return coverImg + ".png"; }

class MemoryGame : public games::GameScene {
 public:
  MemoryGame() : GameScene(kSetup) {}

 protected:
  void build(eng::Group view) override {
    buildFrame(view);
    newBoard();
  }

  void endOfTime() override {
    playSound(Data::sfxSounds + kTimeOver);
    showTimesUpBox();
  }

 private:
  // The next board at the same level; the score is kept (the end-of-time button zeroes it first).
  void newBoard() {
    board_.remove();
    // A box of an earlier end of time goes too, so that the back arrow can be reached again.
    timesUp_.remove();
    cards_.clear();
    order_.clear();
    first_ = -1;
    comparing_ = false;
    pairsFound_ = 0;
    busyFlag = false;
    showLevel();

    const BoardLayout& layout = boardLayout(app::data.levelValue);
    app::data.time = layout.seconds;
    order_ = shuffleOrder(app::data.levelValue);
    buildBoard(layout);
    startClock();
  }

  // 1 to n, each once, in random order: draw again and again until a number not yet taken comes up.
  static std::vector<int> shuffleOrder(int n) {
    eng::Random& random = eng::engine().random();
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
      int v;
      do {
        v = random.between(1, n);
      } while (std::find(order.begin(), order.end(), v) != order.end());
      order.push_back(v);
    }
    return order;
  }

  void buildBoard(const BoardLayout& layout) {
    eng::Display& display = eng::engine().display();
    const int variant = eng::engine().random().between(1, 2);
    board_ = display.group(view());
    board_.setName("board");

    const int n = int(order_.size());
    const app::ScalePair scale =
        app::data.level == 3 ? app::byClass(hardCardScales()) : app::byClass(app::scalingObjectTable());
    float x = layout.startX * app::W;
    float y = layout.startY * app::H;
    for (int i = 1; i <= n; ++i) {
      Card card;
      const int value = order_[std::size_t(i - 1)];
      card.myName = pairOf(value, n);
      card.number = i;
      card.face = display.picture(board_, Data::assets + facePicture(card.myName, variant));
      card.face.setName("face" + std::to_string(i));
      card.face.setScale(scale.x, scale.y);
      card.face.setPosition(x, y);
      card.cover = display.picture(board_, Data::assets + coverPicture(app::data.coverImg));
      card.cover.setName("cover" + std::to_string(i));
      card.cover.setScale(scale.x, scale.y);
      card.cover.setPosition(x, y);
      card.xScale = scale.x;
      cards_.push_back(card);
      listen(i - 1);

      x += stepX(app::data.level) * app::W;
      if (i % layout.perRow == 0) {
        x = layout.startX * app::W;
        y += layout.stepY * app::H;
      }
    }
    board_.toFront();
  }

  void listen(int index) {
    if (index < 0 || std::size_t(index) >= cards_.size()) return;
    cards_[std::size_t(index)].face.onTap([this, index](eng::Node, const eng::TapEvent&) {
      cardTap(index);
      return true;
    });
  }

  void cardTap(int index) {
    if (inert() || busyFlag) return;
    Card& card = cards_[std::size_t(index)];
    card.face.clearTap();
    // Turn the card face up: the cover narrows away and is all but gone half way; the face turns
    // (mirrored) and comes to the front.
    turn(card, -card.xScale, card.cover, card.face, [face = card.face]() mutable { face.toFront(); });

    if (first_ < 0 && !comparing_) {
      first_ = index;
      busyFlag = true;
      startTimer(kFirstCardLock, [this] { busyFlag = false; });
    } else if (first_ >= 0 && !comparing_ && index != first_) {
      comparing_ = true;
      busyFlag = true;
      const int a = first_;
      const bool match = cards_[std::size_t(a)].myName == card.myName;
      eng::engine().console(match ? "MATCH" : "NOT MATCH");
      // A sound that cannot be played counts as ended, so the board never stays locked.
      playSound(Data::sfxSounds + (match ? kRight : kWrong), false, [this, a, index, match](bool) {
        if (match)
          matchSteps(a, index);
        else
          missSteps(a, index);
      });
    }
  }

  // One turn of a card: a 200 ms transition of the x scale of the picture that goes away, all but
  // hidden half way, and one of the other picture's, at whose end `done` runs; both to `xScale`
  // (the negative of where they stand). Whatever is left of the card's previous turn stops first,
  // so that a turn back that follows at once (a comparison sound shorter than a turn) leaves the
  // card as it should be.
  void turn(Card& card, float xScale, eng::Picture away, eng::Picture other, std::function<void()> done) {
    eng::engine().timers().cancel(card.fade);
    eng::engine().transitions().cancel(card.faceTurn);
    eng::engine().transitions().cancel(card.coverTurn);
    eng::TweenTo to;
    to.xScale = xScale;
    const eng::TransitionHandle first = startTransition(away, to, kFlipTime);
    card.fade = startTimer(kHalfFlip, [away]() mutable { away.setAlpha(kUnseen); });
    const eng::TransitionHandle second = startTransition(other, to, kFlipTime, 0, std::move(done));
    card.faceTurn = away == card.face ? first : second;
    card.coverTurn = away == card.face ? second : first;
  }

  // Turns a card face down again; `done` runs when its cover has turned.
  void turnBack(int index, std::function<void()> done) {
    Card& card = cards_[std::size_t(index)];
    turn(card, card.xScale, card.face, card.cover,
         [face = card.face, cover = card.cover, done = std::move(done)]() mutable {
           face.setAlpha(1);
           cover.toFront();
           done();
         });
  }

  void missSteps(int a, int b) {
    first_ = -1;
    comparing_ = false;
    cards_[std::size_t(a)].cover.setAlpha(1);
    cards_[std::size_t(b)].cover.setAlpha(1);
    turnBack(b, [] {});
    turnBack(a, [this, a, b] {
      busyFlag = false;
      listen(a);
      listen(b);
    });
  }

  void matchSteps(int a, int b) {
    ++pairsFound_;
    first_ = -1;
    comparing_ = false;
    setScore(score_ + kPairPoints);
    for (int i : {a, b}) {
      cards_[std::size_t(i)].face.remove();
      cards_[std::size_t(i)].cover.remove();
    }
    busyFlag = false;
    if (pairsFound_ == app::data.pairValue) {
      playSound(Data::sfxSounds + kCheers);
      stopClock();
      saveBestScore();
      resultBox("mgamenextbtn.png", [this] { newBoard(); });
    }
  }

  // While a comparison settles (busyFlag) the button does nothing.
  void showTimesUpBox() {
    const BoxParts parts = {"timesUpBox", app::W, app::H, "mgametimesup.png", "mgamemenubtn.png", "timesUpButton"};
    timesUp_ = overlayBox(parts, {}, [this] {
      saveBestScore();
      setScore(0);
      newBoard();
    });
  }

  eng::Group board_;
  eng::Group timesUp_;
  std::vector<Card> cards_;  // by place on the board, from 0
  std::vector<int> order_;
  int first_ = -1;  // the first card of the pair being turned, or -1
  bool comparing_ = false;
  int pairsFound_ = 0;
};

// The frame and the first board of the level the settings give: either variant of every face it
// can show (the variant is drawn at random as the board is laid out) and the card back.
app::ScenePictures pictures(const app::Data& settings) {
  app::ScenePictures p = games::framePictures(kSetup);
  const int cards = settings.levelValue;
  std::set<int> pairs;
  for (int value = 1; value <= cards; ++value) pairs.insert(pairOf(value, cards));
  for (int pair : pairs)
    for (int variant : {1, 2}) p.assets.push_back(facePicture(pair, variant));
  if (cards > 0) p.assets.push_back(coverPicture(settings.coverImg));
  return p;
}

const bool registered = app::registerScene("memoryGame", [] { return std::make_unique<MemoryGame>(); }, pictures);

}  // namespace
