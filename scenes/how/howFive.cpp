// The How section's three-step reveal lesson: three covers side by side hide three actions; the
// child opens them left to right. Opening a step hides its cover and the hint hand and plays the
// action with its narration; when the narration ends the action rests and the hand moves to the
// next step, which its cover and, from the second step on, the hand itself open. The third step
// shows the home button and both arrows before its narration. Whenever no narration plays, a tap on
// an action plays it again with its narration.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "scenes/how/lesson.h"

namespace {

using app::ByClass;
using app::ScalePair;
using pages::shared;

struct Step {
  const char* cover;
  const char* heading;
  const char* sheet;
  const char* narration;
};
constexpr std::array<Step, 3> kSteps = {{
    {"how_5_stp1.png", "how_5_1.png", "howFive_noSheet", "how_5_no.mp3"},
    {"how_5_stp2.png", "how_5_2.png", "howFive_goSheet", "how_5_run.mp3"},
    {"how_5_stp3.png", "how_5_3.png", "howFive_tellSheet", "how_5_tell.mp3"},
}};

// Per class: the lesson background, the actions' scale and x offsets from centerX, the headings' and
// covers' left edges and the hand's offset from centerX.
struct Layout {
  const char* background;
  ScalePair actionScale;
  std::array<float, 3> actionDx;
  std::array<float, 3> headingX;
  std::array<float, 3> coverX;
  float handOffset;
};
const ByClass<Layout> kLayout = {{
    {"how_5_bg_ip.png", {1, 1}, {0, 0, 0}, {30, 360, 710}, {5, 336, 668}, 325},
    {"how_5_bg_ip5.png", {1.02f, 0.9f}, {-20, 0, 20}, {50, 420, 780}, {0, 374, 758}, 375},
    {"how_5_bg_ip5.png", {0.84f, 0.9f}, {-30, 0, 20}, {30, 340, 660}, {28, 314, 612}, 305},
    {"how_5_bg_ip5.png", {0.65f, 0.9f}, {-100, 0, 70}, {60, 370, 660}, {28, 320, 612}, 305},
    {"how_5_bg_ip5.png", {0.84f, 0.9f}, {-30, 0, 20}, {30, 340, 660}, {28, 320, 612}, 305},
    {"how_5_bg_ip5.png", {0.9f, 1.1f}, {-40, 0, 30}, {60, 390, 710}, {0, 334, 705}, 325},
    {"how_5_bg_ip4.png", {0.9f, 0.9f}, {-10, 0, 10}, {20, 325, 640}, {0, 304, 610}, 305},
}};

constexpr float kActionDy = -40;

class HowFive : public how::Lesson {
 protected:
  void build(eng::Group) override {
    for (const Step& s : kSteps) load(how::english(s.narration));
    begin();
    const Layout& l = app::byClass(kLayout);
    app::centredPicture(contentGroup, how::asset(l.background), app::W, app::H);
    for (std::size_t k = 0; k < kSteps.size(); ++k) {
      actions_[k] = layer(shared(kSteps[k].sheet).resting().offset(l.actionDx[k], kActionDy));
      actions_[k].setScale(l.actionScale.x, l.actionScale.y);
      actions_[k].onTap([this, k](eng::Node, const eng::TapEvent&) {
        replay(k);
        return false;
      });
    }
    for (std::size_t k = 0; k < kSteps.size(); ++k) picture(kSteps[k].heading, l.headingX[k], -20, 0.0f, 0.0f);
    for (std::size_t k = 0; k < kSteps.size(); ++k)
      covers_[k] = picture(kSteps[k].cover, l.coverX[k], app::centerY, 0.0f, 0.5f);
    hand_ = app::hintHand(contentGroup, handX(0, l.handOffset), app::centerY);
    buttons();
    covers_[0].onTap(stepTap(0));
  }

 private:
  // A step's tap goes on to what lies beneath, which then finds the lesson busy.
  eng::TapListener stepTap(std::size_t k) {
    return [this, k](eng::Node, const eng::TapEvent&) {
      openStep(k);
      return false;
    };
  }

  void openStep(std::size_t k) {
    if (!idleFlag) return;
    idleFlag = false;
    hand_.clearTap();
    covers_[k].clearTap();
    hand_.setVisible(false);
    covers_[k].setVisible(false);
    eng::Sprite action = actions_[k];
    action.play();
    const bool last = k + 1 == kSteps.size();
    if (last) revealButtons();
    narration(how::english(kSteps[k].narration), [this, k, last, action]() mutable {
      idleFlag = true;
      action.pause();
      if (last) return;  // the last action rests where its narration ended
      action.setFrame(1);
      hand_.setX(handX(k + 1, app::byClass(kLayout).handOffset));
      covers_[k + 1].onTap(stepTap(k + 1));
      hand_.onTap(stepTap(k + 1));
      hand_.setVisible(true);
    });
  }

  void replay(std::size_t k) {
    if (!idleFlag) return;
    idleFlag = false;
    eng::Sprite action = actions_[k];
    action.play();
    narration(how::english(kSteps[k].narration), [this, action]() mutable {
      idleFlag = true;
      action.pause();
      action.setFrame(1);
    });
  }

  std::array<eng::Sprite, 3> actions_;
  std::array<eng::Picture, 3> covers_;
  eng::Sprite hand_;
};

// The background follows the device class.
app::ScenePictures pictures() {
  std::vector<std::string> assets = {app::byClass(kLayout).background};
  for (const Step& s : kSteps) {
    assets.push_back(s.heading);
    assets.push_back(s.cover);
  }
  app::ScenePictures p = how::lessonPictures("howFive", std::move(assets));
  for (const Step& s : kSteps) p.shared.push_back(s.sheet);
  return p;
}

const bool registered = app::registerScene(
    "howFive", [] { return std::make_unique<HowFive>(); }, [](const app::Data&) { return pictures(); });

}  // namespace
