// The How section's two-cover reveal lesson: two yellow covers hide a bath and a doctor. After the
// title narration the left cover is due; lifting it slides its caption under the title and, 1000 ms
// later, plays its narration; when that ends the right cover is due and does the same, and its
// narration's end shows both arrows. The hint hand taps over the cover that is due. Uncovered, the
// bath (with its bubbles) and the doctor play when tapped. The home button works from the start.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "scenes/how/lesson.h"

namespace {

using app::ByClass;
using app::ScalePair;
using pages::Scale;
using pages::shared;

// The title's scale, by class.
const ByClass<ScalePair> kTitleScale = {
    {{0.5f, 0.5f}, {0.56f, 0.56f}, {0.47f, 0.5f}, {0.47f, 0.5f}, {0.47f, 0.5f}, {0.55f, 0.7f}, {0.5f, 0.5f}}};

// The covers' widths and height as fractions of W and H, by class.
struct Covers {
  float left;
  float right;
  float height;
};
const ByClass<Covers> kCovers = {{{0.435f, 0.565f, 0.8f},
                                  {0.393f, 0.608f, 0.72f},
                                  {0.455f, 0.545f, 0.75f},
                                  {0.435f, 0.565f, 0.75f},
                                  {0.452f, 0.548f, 0.75f},
                                  {0.417f, 0.583f, 0.75f},
                                  {0.464f, 0.536f, 0.75f}}};

const eng::Color kCoverFill{1, 0.8f, 0, 1};

// One side of the lesson: its cover, its caption and the caption's x, its narration.
struct Side {
  const char* caption;
  float captionX;
  const char* narration;
};
constexpr std::array<Side, 2> kSides = {{{"how_4_parentstext.png", 125, "how_4_parents.mp3"},
                                         {"how_4_doctortext.png", 550, "how_4_doctors.mp3"}}};

constexpr eng::Ms kCaptionSlide = 2000;
constexpr eng::Ms kNarrationDelay = 1000;

class HowFour : public how::Lesson {
 protected:
  void build(eng::Group) override {
    dueSide_ = -1;
    load(how::english("how_4_title.mp3"));
    for (const Side& s : kSides) load(how::english(s.narration));
    begin();
    picture("how_4_linetwo.png", 350, 0, 0.0f, 0.0f);

    // Only the narrow otherUpTo860 screens move the bath and the doctor off the centre.
    const bool narrow = app::deviceClass() == app::DeviceClass::otherUpTo860;
    eng::Sprite bubble = layer(shared("howFour_bubSheet").scaled(Scale::page).hidden().offset(narrow ? -100 : 0));
    eng::Sprite bath = layer(shared("howFour_bathSheet").resting().offset(narrow ? -100 : 0, 50));
    eng::Sprite doctor = layer(shared("howFour_doctorSheet").resting().offset(narrow ? 50 : 0, 60));
    onEnd(bubble, [bubble]() mutable { bubble.setVisible(false); });
    bath.onTap([bath, bubble](eng::Node, const eng::TapEvent&) mutable {
      bath.play();
      bubble.setVisible(true);
      bubble.play();
      return false;
    });
    doctor.onTap([doctor](eng::Node, const eng::TapEvent&) mutable {
      doctor.play();
      return false;
    });

    for (std::size_t k = 0; k < kSides.size(); ++k)
      captions_[k] = picture(kSides[k].caption, kSides[k].captionX, -400, 0.0f, 0.0f);
    title_ = picture("how_4_titile.png", app::centerX, screenTop(), app::byClass(kTitleScale), 0.5f, 0.0f);

    const Covers& c = app::byClass(kCovers);
    const float height = c.height * app::H;
    covers_[0] = eng::engine().display().rect(contentGroup, c.left * app::W, height);
    covers_[0].setAnchor(0, 1);
    covers_[0].setPosition(0, app::H);
    covers_[1] = eng::engine().display().rect(contentGroup, c.right * app::W, height);
    covers_[1].setAnchor(1, 1);
    covers_[1].setPosition(app::W, app::H);
    handPoints_ = {eng::Point{c.left * app::W / 2, height / 2}, eng::Point{app::W - c.right * app::W / 2, height / 2}};
    for (std::size_t k = 0; k < covers_.size(); ++k) {
      covers_[k].setFill(kCoverFill);
      covers_[k].onTap([this, k](eng::Node, const eng::TapEvent&) {
        lift(k);
        return true;  // nothing beneath a cover reacts while it is shown
      });
    }
    hand_ = app::hintHand(contentGroup, handPoints_[0].x, handPoints_[0].y);
    buttons();
    narration(how::english("how_4_title.mp3"), [this] { dueSide_ = 0; });
  }

 private:
  void lift(std::size_t k) {
    if (dueSide_ != static_cast<int>(k)) return;
    dueSide_ = -1;
    covers_[k].setVisible(false);
    hand_.setVisible(false);
    eng::TweenTo to;
    to.y = title_.contentBounds().bottom();
    startTransition(captions_[k], to, kCaptionSlide);
    startTimer(kNarrationDelay, [this, k] {
      narration(how::english(kSides[k].narration), [this, k] {
        if (k + 1 < kSides.size()) {
          hand_.setPosition(handPoints_[k + 1].x, handPoints_[k + 1].y);
          hand_.setVisible(true);
          dueSide_ = static_cast<int>(k + 1);
        } else {
          revealButtons();
        }
      });
    });
  }

  int dueSide_ = -1;  // the cover that a tap lifts (leftCoverFlag, rightCoverFlag), -1 for none
  std::array<eng::Box, 2> covers_;
  std::array<eng::Picture, 2> captions_;
  std::array<eng::Point, 2> handPoints_;
  eng::Picture title_;
  eng::Sprite hand_;
};

app::ScenePictures pictures() {
  std::vector<std::string> assets = {"how_4_linetwo.png", "how_4_titile.png"};
  for (const Side& s : kSides) assets.push_back(s.caption);
  app::ScenePictures p = how::lessonPictures("howFour", std::move(assets));
  p.shared = {"howFour_bubSheet", "howFour_bathSheet", "howFour_doctorSheet"};
  return p;
}

const bool registered = app::registerScene("howFour", [] { return std::make_unique<HowFour>(); }, pictures());

}  // namespace
