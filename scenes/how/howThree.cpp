// The How section's drag-and-match lesson: four body-part pictures wait in a column at the right;
// the child drags each onto its place on the girl or the boy. The pictures are circles in a physics
// world without gravity and their places are nearly transparent static boxes: a picture matches
// when its circle first touches its own place, while the finger is still down. A match plays the
// drop sound, fixes the picture on the figure at a smaller scale, plays the answer animation and
// then the picture's narration; 1000 ms after each match a check looks for four matches and the
// first that finds them covers the lesson with a closing page that offers both arrows. After the
// intro narration, and while no reaction runs, a tap on a place makes the girl or the boy say no
// and a tap on the title plays a warning. A still hint hand shows the first move.
//
// A picture that no finger holds slows down and stops within a short distance and stays inside the
// visible screen, so a picture pushed by a dragged one is never lost.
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

enum class Figure { girl, boy };
enum class Answer { one, two };

// The four items in index order.
struct Item {
  const char* name;
  const char* picture;
  const char* word;
  float slotY;
  Answer answer;
  const char* narration;
  eng::Ms narrationDelay;
  Figure figure;  // who says no to a tap on its place
};
constexpr std::array<Item, 4> kItems = {{
    {"lips", "how_3_lips.png", "how_3_lipstext.png", 635, Answer::one, "how_3_lips.mp3", 1000, Figure::girl},
    {"chest", "how_3_chest.png", "how_3_chesttext.png", 175, Answer::one, "how_3_chest.mp3", 1000, Figure::girl},
    {"pGirl", "how_3_pGirl.png", "how_3_legtext.png", 475, Answer::two, "how_3_pbtl.mp3", 1000, Figure::girl},
    {"pBoy", "how_3_pBoy.png", "how_3_bottomtext.png", 346, Answer::one, "how_3_bottom.mp3", 1300, Figure::boy},
}};
constexpr float kSlotX = 845;

// Per class: the four sprites' x offsets from centerX, the line's x and the home offset.
struct Layout {
  float girlDx;
  float boyDx;
  float answerDx;
  float lineX;
  eng::Point home;
};
const ByClass<Layout> kLayout = {{
    {0, 0, 0, 667, {0, 0}},
    {-13, -46, 0, 747, {100, -50}},
    {8, 20, 0, 628, {-50, -50}},
    {-70, -5, 30, 628, {-50, -50}},
    {5, 20, 0, 628, {-50, -50}},
    {-8, -12, 0, 675, {0, 0}},
    {32, 30, 0, 635, {-40, -50}},
}};

// A place on a figure: the rectangle's centre and size, and the point where its picture is put.
struct Target {
  eng::Point centre;
  float width;
  float height;
  eng::Point placed;
};
const ByClass<std::array<Target, 4>> kTargets = {{
    {{{{165, 340}, 35, 20, {166, 338}}, {{165, 450}, 115, 65, {167, 447}}, {{165, 520}, 100, 35, {167, 521}},
      {{425, 520}, 95, 40, {430, 522}}}},
    {{{{165, 275}, 35, 20, {166, 274}}, {{165, 380}, 115, 65, {168, 381}}, {{165, 455}, 100, 35, {167, 457}},
      {{425, 455}, 95, 40, {430, 457}}}},
    {{{{160, 275}, 30, 20, {161, 274}}, {{160, 380}, 105, 65, {162, 382}}, {{160, 455}, 90, 35, {162, 457}},
      {{425, 455}, 95, 40, {425, 457}}}},
    {{{{150, 275}, 20, 20, {151, 274}}, {{150, 380}, 75, 65, {152, 382}}, {{150, 455}, 80, 35, {152, 457}},
      {{415, 455}, 80, 40, {415, 457}}}},
    {{{{160, 275}, 30, 20, {160, 274}}, {{160, 380}, 95, 65, {162, 382}}, {{160, 455}, 90, 35, {162, 457}},
      {{425, 455}, 95, 40, {425, 457}}}},
    {{{{165, 340}, 35, 20, {155, 338}}, {{155, 450}, 90, 65, {157, 447}}, {{155, 520}, 80, 35, {157, 521}},
      {{420, 522}, 85, 40, {420, 522}}}},
    {{{{165, 275}, 30, 20, {166, 274}}, {{165, 380}, 115, 65, {168, 381}}, {{165, 455}, 100, 35, {167, 457}},
      {{425, 455}, 95, 40, {430, 457}}}},
}};

// The scale of a matched picture, replacing scalingObject's.
const ByClass<std::array<ScalePair, 4>> kPlacedScale = {{
    {{{0.15f, 0.16f}, {0.24f, 0.25f}, {0.28f, 0.28f}, {0.27f, 0.29f}}},
    {{{0.15f, 0.15f}, {0.24f, 0.24f}, {0.28f, 0.28f}, {0.27f, 0.27f}}},
    {{{0.14f, 0.15f}, {0.21f, 0.23f}, {0.26f, 0.27f}, {0.25f, 0.26f}}},
    {{{0.11f, 0.15f}, {0.16f, 0.23f}, {0.2f, 0.27f}, {0.19f, 0.26f}}},
    {{{0.13f, 0.15f}, {0.21f, 0.24f}, {0.25f, 0.28f}, {0.24f, 0.26f}}},
    {{{0.12f, 0.15f}, {0.19f, 0.26f}, {0.23f, 0.28f}, {0.22f, 0.27f}}},
    {{{0.15f, 0.15f}, {0.24f, 0.24f}, {0.28f, 0.28f}, {0.27f, 0.27f}}},
}};

constexpr float kBodyRadius = 50;
// A picture left alone slows down at this rate (per second) and stops within a short distance.
constexpr float kRestDamping = 4;
constexpr float kWordShownBelowX = 1100;
constexpr eng::Ms kMatchSettle = 50;
constexpr eng::Ms kClosingCheck = 1000;
constexpr std::size_t kMatchesToClose = 4;
const char* const kDrop = "do_drag.mp3";

class HowThree : public how::Lesson {
 protected:
  bool idleAtShow() const override { return false; }

  void build(eng::Group) override {
    matches_ = 0;
    closed_ = false;
    eng::Physics& world = eng::engine().physics();
    world.start();
    world.setGravity(0, 0);
    world.setBounds({app::centerX - app::BW / 2, app::centerY - app::BH / 2, app::BW, app::BH});

    load(how::sfx(kDrop));
    for (const char* s : {"how_3_intro.mp3", "how_3_donttouch.mp3", "how_3_nogirl.mp3", "how_3_noboy.mp3",
                          "how_3_thisismy.mp3"})
      load(how::english(s));
    for (const Item& item : kItems) load(how::english(item.narration));
    narration(how::english("how_3_intro.mp3"), [this] { idleFlag = true; });

    begin();
    eng::Picture title = picture("how_3_title.png", 75, 50, 0.0f, 0.0f);
    title.onTap([this](eng::Node, const eng::TapEvent&) {
      react("how_3_donttouch.mp3", eng::Sprite());
      return true;
    });
    const Layout& l = app::byClass(kLayout);
    girl_ = layer(shared("howThree_girlSheet").scaled(Scale::page).resting().offset(l.girlDx));
    boy_ = layer(shared("howThree_boySheet").resting().offset(l.boyDx));
    picture("how_3_dropboy.png", 378, app::centerY + 123, 0.0f, 0.5f);
    picture("how_3_dropgirl.png", 115, app::centerY + 123, 0.0f, 0.5f);
    answers_[0] = layer(shared("howThree_answerOneSheet").resting().offset(l.answerDx));
    answers_[1] = layer(shared("howThree_answerTwoSheet").resting().offset(l.answerDx));
    picture("how_3_line.png", l.lineX, app::centerY);

    for (std::size_t i = 0; i < kItems.size(); ++i) {
      const eng::Point home = homePoint(i);
      eng::Picture p = picture(kItems[i].picture, home.x, home.y);
      p.setName(kItems[i].name);
      p.onTouch([this, i](eng::Node self, const eng::TouchEvent& ev) {
        touch(i, self, ev);
        return true;
      });
      eng::BodyOptions body;
      body.density = 1;
      body.bounce = 0;
      body.linearDamping = kRestDamping;
      body.angularDamping = kRestDamping;
      world.addCircle(p, kBodyRadius, body);
      pictures_[i] = p;
      flags_[i] = false;
      words_[i] = picture(kItems[i].word, home.x, home.y);
      words_[i].setVisible(false);
    }

    const eng::Point handFrom{app::centerX + 300, app::centerY - 200};
    const eng::Point handTo{app::centerX, app::centerY};
    eng::Picture hand = app::stillHintHand(*this, contentGroup, handFrom, handTo);
    hand_ = hand;
    buttons();

    const std::array<Target, 4>& targets = app::byClass(kTargets);
    for (std::size_t i = 0; i < kItems.size(); ++i) {
      const Target& t = targets[i];
      eng::Box target = eng::engine().display().rect(contentGroup, t.width, t.height);
      target.setPosition(t.centre.x, t.centre.y);
      target.setAlpha(0.01f);
      target.setName(kItems[i].name);
      eng::BodyOptions body;
      body.bounce = 0;
      world.addStaticBox(target, body);
      world.onCollision(target, [this, i](eng::Node, const eng::CollisionEvent& ev) {
        if (ev.phase == eng::CollisionPhase::Began && ev.other.name() == kItems[i].name) match(i);
      });
      target.onTap([this, i](eng::Node, const eng::TapEvent&) {
        const bool boy = kItems[i].figure == Figure::boy;
        react(boy ? "how_3_noboy.mp3" : "how_3_nogirl.mp3", boy ? boy_ : girl_);
        return true;
      });
    }
  }

 private:
  eng::Point homePoint(std::size_t i) const {
    const eng::Point offset = app::byClass(kLayout).home;
    return {kSlotX + offset.x, kItems[i].slotY + offset.y};
  }

  void touch(std::size_t i, eng::Node self, const eng::TouchEvent& ev) {
    hand_.setAlpha(0.01f);
    eng::Input& input = eng::engine().input();
    const bool held = input.focus() == self;
    switch (ev.phase) {
      case eng::TouchPhase::Began: {
        input.setFocus(self);
        grip_ = {ev.x - self.x(), ev.y - self.y()};
        eng::Physics& world = eng::engine().physics();
        world.setLinearVelocity(self, 0, 0);
        world.setAngularVelocity(self, 0);
        break;
      }
      case eng::TouchPhase::Moved:
        if (!held) break;
        self.setPosition(ev.x - grip_.x, ev.y - grip_.y);
        words_[i].setVisible(self.x() < kWordShownBelowX);
        self.toFront();
        break;
      case eng::TouchPhase::Ended:
      case eng::TouchPhase::Cancelled:
        if (!held) break;
        self.toFront();
        playSound(how::sfx(kDrop));
        if (!flags_[i]) {
          const eng::Point home = homePoint(i);
          self.setPosition(home.x, home.y);
          words_[i].setVisible(false);
        }
        input.clearFocus();
        break;
    }
  }

  void match(std::size_t i) {
    eng::Picture p = pictures_[i];
    if (flags_[i] || !p.hasTouch()) return;  // a picture matches once
    playSound(how::sfx(kDrop));
    p.clearTouch();
    // Bodies change outside the collision event.
    startTimer(kMatchSettle, [this, i, p]() mutable {
      eng::engine().physics().removeBody(p);
      const Target& t = app::byClass(kTargets)[i];
      const ScalePair s = app::byClass(kPlacedScale)[i];
      p.setPosition(t.placed.x, t.placed.y);
      p.setScale(s.x, s.y);
      for (eng::Sprite a : answers_) a.setVisible(false);
      eng::Sprite answer = answers_[kItems[i].answer == Answer::one ? 0 : 1];
      answer.setVisible(true);
      answer.setFrame(1);
      answer.play();
      startTimer(kItems[i].narrationDelay, [this, i] { narration(how::english(kItems[i].narration)); });
      flags_[i] = true;
      // The finger that dragged it lets go of it; a drag of another picture goes on.
      eng::Input& input = eng::engine().input();
      if (input.focus() == p) input.clearFocus();
      ++matches_;
      startTimer(kClosingCheck, [this] { closingCheck(); });
    });
  }

  void closingCheck() {
    if (matches_ < kMatchesToClose || closed_) return;
    closed_ = true;
    eng::engine().console(std::to_string(matches_) + " ON HIT");
    narration(how::english("how_3_thisismy.mp3"));
    app::inputBlocker(app::centredPicture(contentGroup, how::asset("background.jpg"), app::W, app::H));
    eng::Picture page = app::loadRetinaGraphicPng(how::asset("how_3_belong_page.png"));
    app::sheetScalingObject(page);
    page.setPosition(app::centerX, app::centerY);
    contentGroup.insert(page);
    revealButtons(true);
  }

  // A reaction: while idle, a figure (if any) plays its no from the start with a narration; the
  // lesson is idle again when the narration ends.
  void react(const char* sound, eng::Sprite figure) {
    if (!idleFlag) return;
    idleFlag = false;
    if (figure) {
      figure.setFrame(1);
      figure.play();
    }
    narration(how::english(sound), [this] { idleFlag = true; });
  }

  std::array<eng::Picture, 4> pictures_;
  std::array<eng::Picture, 4> words_;
  std::array<bool, 4> flags_{};
  std::array<eng::Sprite, 2> answers_;
  eng::Sprite girl_;
  eng::Sprite boy_;
  eng::Picture hand_;
  eng::Point grip_;
  std::size_t matches_ = 0;
  bool closed_ = false;
};

app::ScenePictures pictures() {
  std::vector<std::string> assets = {"how_3_title.png", "how_3_dropboy.png", "how_3_dropgirl.png", "how_3_line.png",
                                     "how_3_hand.png"};
  for (const Item& item : kItems) {
    assets.push_back(item.picture);
    assets.push_back(item.word);
  }
  app::ScenePictures p = how::lessonPictures("howThree", std::move(assets));
  p.shared = {"howThree_girlSheet", "howThree_boySheet", "howThree_answerOneSheet", "howThree_answerTwoSheet"};
  return p;
}

const bool registered = app::registerScene("howThree", [] { return std::make_unique<HowThree>(); }, pictures());

}  // namespace
