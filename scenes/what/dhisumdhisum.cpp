// The punch game. Four invisible hit boxes lie over a still picture of the man. A tap on a box
// shows that box's hit picture at once with a fight sound; 200 ms later the still picture comes
// back and a mascot sound, the man's animation, the mascot's animation and a punch star at the
// tapped point play. The game keeps no score and never ends by itself: the child leaves by the
// next arrow (to the last story page) or the home button (to the menu), which share busyFlag.
//
// Every tap on a box starts a reaction of its own, whatever earlier reactions are doing; all of
// them work on the same layers, which show whatever the latest step of any reaction left them in.
// The box handlers never report a tap handled, so where two boxes overlap both answer, the upper
// one first.
#include <array>
#include <memory>
#include <string>

#include "app/buttons.h"
#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"

namespace {

// One hit box, in content coordinates that do not depend on the device class.
struct HitBox {
  const char* name;
  bool anchoredTopLeft;  // legs: (x, y) is the top-left corner; the others: the centre
  float x, y, width, height;
  float rotation;  // degrees, positive clockwise on the screen
  const char* hitPicture;
  const char* fightSound;
  const char* mascotSound;
};

constexpr std::array<HitBox, 4> kHitBoxes = {{
    {"legs", true, 375, 430, 250, 250, 0, "dhisum_w6_m0004.png", "dhisum_fight1.mp3", "dhisum_pemkho1.mp3"},
    {"chest", false, 475, 325, 150, 190, 0, "dhisum_w6_m0002.png", "dhisum_fight2.mp3", "dhisum_pemkho2.mp3"},
    {"rarm", false, 683, 255, 250, 100, -30, "dhisum_fighta.png", "dhisum_fight3.mp3", "dhisum_pemkho3.mp3"},
    {"larm", false, 265, 250, 250, 100, 10, "dhisum_fightb.png", "dhisum_fight2.mp3", "dhisum_pemkho2.mp3"},
}};

constexpr eng::Ms kReactionDelay = 200;
constexpr float kBoxAlpha = 0.01f;  // practically invisible, yet it takes taps

eng::Sequence sequence(int count, eng::Ms time) {
  eng::Sequence s;
  s.name = "bhandOptions";
  s.start = 1;
  s.count = count;
  s.time = time;
  s.loopCount = 1;
  return s;
}

// Shows a sprite and plays its single pass from the first frame, also when an earlier pass is
// still running or has ended.
void replay(eng::Sprite s) {
  s.setVisible(true);
  s.setFrame(1);
  s.play();
}

class DhisumDhisum : public app::SceneBase {
 protected:
  void build(eng::Group) override {
    using app::Data;
    eng::Engine& e = eng::engine();
    eng::Display& display = e.display();

    // Sounds: the music once (not looped), the hit sounds, the click of the two leaving buttons.
    e.audio().load(Data::sfxSounds + "what_p2_bgh.mp3");
    for (const char* s : {"dhisum_fight1.mp3", "dhisum_fight2.mp3", "dhisum_fight3.mp3", "dhisum_pemkho1.mp3",
                          "dhisum_pemkho2.mp3", "dhisum_pemkho3.mp3", "click.mp3"})
      e.audio().load(Data::sfxSounds + s);
    playSound(Data::sfxSounds + "what_p2_bgh.mp3");

    app::centredPicture(contentGroup, Data::assets + "background.jpg", app::BW, app::BH);
    staticImage_ = app::centredPicture(contentGroup, Data::assets + "dhisum_static.png", app::W, app::H);
    staticImage_.setName("staticImage");

    for (std::size_t i = 0; i < kHitBoxes.size(); ++i) {
      const HitBox& b = kHitBoxes[i];
      eng::Box box = display.rect(contentGroup, b.width, b.height);
      boxes_[i] = box;
      box.setName(b.name);
      box.setFill(eng::Color{1, 0, 0, 1});
      box.setAlpha(kBoxAlpha);
      if (b.anchoredTopLeft) box.setAnchor(0, 0);
      box.setPosition(b.x, b.y);
      box.setRotation(b.rotation);
    }

    man_ = display.sprite(contentGroup, app::buildSheet("dhisum_m1"), sequence(40, 1666));
    man_.setName("man");
    app::sheetScaling(man_);
    man_.setPosition(app::centerX, app::centerY);  // stands on frame 1 until the first hit

    mascot_ = display.sprite(contentGroup, app::buildSheet("dhisum_pemko_out"), sequence(35, 1000));
    mascot_.setName("mascot");
    app::sheetScaling(mascot_);
    mascot_.setPosition(app::centerX, app::centerY);
    mascot_.setVisible(false);

    for (std::size_t i = 0; i < kHitBoxes.size(); ++i) {
      hitPictures_[i] =
          app::centredPicture(contentGroup, Data::assets + kHitBoxes[i].hitPicture, app::W, app::H);
      hitPictures_[i].setVisible(false);
    }

    star_ = display.sprite(contentGroup, app::buildSheet("dhisum_punch"), sequence(4, 300));
    star_.setName("star");
    app::sheetScaling(star_);
    star_.setPosition(app::centerX, app::centerY);
    star_.setVisible(false);

    hand_ = app::hintHand(contentGroup, app::centerX, app::centerY - 50);
    hand_.setName("hand");

    next_ = app::nextButton(contentGroup);
    next_.setName("next");
    home_ = app::homeButton(contentGroup);
    home_.setName("home");

    // Listeners, once every layer stands.
    for (std::size_t i = 0; i < kHitBoxes.size(); ++i) {
      boxes_[i].onTap([this, i](eng::Node, const eng::TapEvent& tap) {
        hit(i, eng::Point{tap.x, tap.y});
        return false;  // a box beneath under the same point answers too
      });
    }
    star_.onEnded([star = star_]() mutable { star.setVisible(false); });
    next_.onTap(app::leavingTap(*this, "whatSeven"));
    home_.onTap(app::leavingTap(*this, "menu"));
  }

 private:
  void hit(std::size_t index, eng::Point at) {
    const HitBox& b = kHitBoxes[index];
    eng::Picture picture = hitPictures_[index];
    hand_.setVisible(false);  // for the rest of the visit
    playSound(app::Data::sfxSounds + b.fightSound);
    man_.setVisible(false);
    staticImage_.setVisible(false);
    picture.toFront();
    picture.setVisible(true);
    startTimer(kReactionDelay, [this, &b, picture, at]() mutable {
      playSound(app::Data::sfxSounds + b.mascotSound);
      picture.setVisible(false);
      staticImage_.setVisible(true);
      replay(man_);
      replay(mascot_);
      star_.setPosition(at.x, at.y);
      replay(star_);
    });
    // The two leaving buttons always lie above every hit picture.
    next_.toFront();
    home_.toFront();
  }

  eng::Picture staticImage_;
  std::array<eng::Box, kHitBoxes.size()> boxes_;
  eng::Sprite man_;
  eng::Sprite mascot_;
  std::array<eng::Picture, kHitBoxes.size()> hitPictures_;
  eng::Sprite star_;
  eng::Sprite hand_;
  eng::Sprite next_;
  eng::Picture home_;
};

app::ScenePictures pictures() {
  app::ScenePictures p{{"background.jpg", "dhisum_static.png", "homebtn.png"},
                       {"dhisum_m1", "dhisum_pemko_out", "dhisum_punch"}};
  for (const HitBox& b : kHitBoxes) p.assets.push_back(b.hitPicture);
  return p;
}

const bool registered =
    app::registerScene("dhisumdhisum", [] { return std::make_unique<DhisumDhisum>(); }, pictures());

}  // namespace
