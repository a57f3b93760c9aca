// The How section's three-cover reveal lesson: three tall yellow covers, each with a dot, hide three
// columns. A step (a tap on the marked dot or on the hint hand) uncovers its column, pops up its
// speech bubble, slides its title in and, 2000 ms after the tap, plays its narration; when that
// ends the bubble goes and the hand marks the next column, or, after the third, the home button and
// both arrows appear. Whenever no narration plays, a tap on a cover plays its narration again.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "scenes/how/lesson.h"

namespace {

using app::ByClass;
using pages::Scale;
using pages::sheet;

struct Column {
  const char* narration;
  const char* title;
};
constexpr std::array<Column, 3> kColumns = {{{"how_6_directly.mp3", "how_6_t0001.png"},
                                             {"how_6_friends.mp3", "how_6_t0002.png"},
                                             {"how_6_phone.mp3", "how_6_t0003.png"}}};

// Per class: the covers', dots' and titles' left edges, the hand's offset from centerX, and the
// speech bubbles' centres as offsets (speech 1 from the left edge, the others from centerX) and
// from centerY.
struct Layout {
  std::array<float, 3> coverX;
  std::array<float, 3> dotX;
  std::array<float, 3> titleX;
  float handOffset;
  std::array<eng::Point, 3> speech;
};
const ByClass<Layout> kLayout = {{
    {{0, 340, 680}, {5, 336, 668}, {45, 380, 720}, 325, {{{200, 100}, {50, 100}, {220, 110}}}},
    {{0, 380, 780}, {0, 374, 758}, {55, 440, 820}, 375, {{{220, 80}, {60, 70}, {250, 80}}}},
    {{0, 320, 640}, {28, 314, 612}, {35, 360, 690}, 305, {{{180, 80}, {50, 70}, {210, 80}}}},
    {{0, 320, 640}, {28, 320, 612}, {75, 390, 720}, 305, {{{190, 70}, {50, 60}, {210, 70}}}},
    {{0, 320, 640}, {28, 320, 612}, {35, 360, 690}, 305, {{{180, 80}, {50, 70}, {210, 80}}}},
    {{0, 340, 680}, {0, 334, 705}, {55, 410, 750}, 325, {{{200, 90}, {55, 80}, {225, 90}}}},
    {{0, 320, 640}, {0, 304, 610}, {35, 350, 680}, 305, {{{180, 80}, {50, 70}, {210, 80}}}},
}};

constexpr float kCoverWidth = 320;
constexpr float kCoverHeight = 1536;
const eng::Color kCoverFill{254.0f / 255, 203.0f / 255, 0, 1};
constexpr float kTitleRest = 100;
constexpr eng::Ms kTitleDelay = 1000;
constexpr eng::Ms kTitleSlide = 1000;
constexpr eng::Ms kNarrationDelay = 2000;

class HowSix : public how::Lesson {
 protected:
  void build(eng::Group) override {
    for (const Column& c : kColumns) load(how::english(c.narration));
    begin();
    app::centredPicture(contentGroup, how::asset("how_6_background.png"), app::W, app::H);
    const Layout& l = app::byClass(kLayout);
    for (std::size_t k = 0; k < kColumns.size(); ++k) {
      speech_[k] = layer(sheet("how_6_speech", 39, 1625).scaled(Scale::sheet).resting());
      const float x = k == 0 ? l.speech[k].x : app::centerX + l.speech[k].x;
      speech_[k].setPosition(x, app::centerY + l.speech[k].y);
    }
    for (std::size_t k = 0; k < kColumns.size(); ++k) {
      eng::Box cover = eng::engine().display().rect(contentGroup, kCoverWidth, kCoverHeight);
      cover.setFill(kCoverFill);
      cover.setAnchor(0, 0);
      cover.setPosition(l.coverX[k], 0);
      cover.onTap([this, k](eng::Node, const eng::TapEvent&) {
        replay(k);
        return true;
      });
      covers_[k] = cover;
    }
    for (std::size_t k = 0; k < kColumns.size(); ++k) titles_[k] = picture(kColumns[k].title, l.titleX[k], -400, 0.0f, 0.0f);
    for (std::size_t k = 0; k < kColumns.size(); ++k) dots_[k] = picture("how_6_dot_new.png", l.dotX[k], app::centerY, 0.0f, 0.5f);
    hand_ = app::hintHand(contentGroup, handX(0, l.handOffset), app::centerY);
    mark(0);
    buttons();
  }

 private:
  // Gives step k to its dot and to the hand; the tap goes on to the cover beneath.
  void mark(std::size_t k) {
    auto tap = [this, k](eng::Node, const eng::TapEvent&) {
      step(k);
      return false;
    };
    dots_[k].onTap(tap);
    hand_.onTap(tap);
  }

  void step(std::size_t k) {
    if (!idleFlag) return;
    idleFlag = false;
    covers_[k].setAlpha(0.01f);
    dots_[k].clearTap();
    hand_.clearTap();
    dots_[k].setVisible(false);
    hand_.setVisible(false);
    speech_[k].setFrame(1);
    speech_[k].play();
    eng::TweenTo to;
    to.y = kTitleRest;
    startTransition(titles_[k], to, kTitleSlide, kTitleDelay);
    startTimer(kNarrationDelay, [this, k] {
      narration(how::english(kColumns[k].narration), [this, k] {
        rest(k);
        if (k + 1 < kColumns.size()) {
          hand_.setX(handX(k + 1, app::byClass(kLayout).handOffset));
          mark(k + 1);
          hand_.setVisible(true);
        } else {
          revealButtons();
        }
      });
    });
  }

  void replay(std::size_t k) {
    if (!idleFlag) return;
    idleFlag = false;
    speech_[k].play();
    narration(how::english(kColumns[k].narration), [this, k] { rest(k); });
  }

  // A narration has ended: the lesson is idle again and the column's bubble is gone.
  void rest(std::size_t k) {
    idleFlag = true;
    speech_[k].pause();
    speech_[k].setFrame(1);
  }

  std::array<eng::Sprite, 3> speech_;
  std::array<eng::Box, 3> covers_;
  std::array<eng::Picture, 3> titles_;
  std::array<eng::Picture, 3> dots_;
  eng::Sprite hand_;
};

app::ScenePictures pictures() {
  std::vector<std::string> assets = {"how_6_background.png", "how_6_dot_new.png"};
  for (const Column& c : kColumns) assets.push_back(c.title);
  return how::lessonPictures("howSix", std::move(assets), {"how_6_speech"});
}

const bool registered = app::registerScene("howSix", [] { return std::make_unique<HowSix>(); }, pictures());

}  // namespace
