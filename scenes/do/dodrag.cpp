// The choose-four-people activity and its result screen, one scene with two screens.
//
// Selection: twelve pictured people stand in a grid right of a line; the child drags four of them,
// one at a time, into four invisible circles. Every drop plays the drop sound and the person's
// name; idleFlag holds every drag back during the intro narration and each name sound. A drop lands
// in the first free slot whose drawn bounds, widened by 20, hold the finger; otherwise the person
// goes home beneath the labels, and a slot it left becomes free. The fourth filled slot ends all
// dragging; 1000 ms later the selection screen is cleared and the result screen built.
//
// Result: the girl in the ring with the four chosen people around her, a narration, and a guard
// that shows at one of four random places around the ring, again and again (1320 ms of animation
// with a hit sound at its end, then 500 ms with none). Save captures the content area without
// buttons and guards as "photo.png" (with a photo-library copy) and goes on at once to the quiz's
// title card; next and home leave after their click. The three share busyFlag.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/buttons.h"
#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"
#include "scenes/pages.h"

namespace {

using app::ByClass;
using app::Data;
using app::scaledPicture;
using eng::Point;
using pages::asset;

// The twelve people in grid order; each id is also its picture's name.
const std::array<const char*, 12> kPeople = {
    "do_drag_papa",   "do_drag_mummy",   "do_drag_aunty",   "do_drag_sister",
    "do_drag_brother", "do_drag_uncle",  "do_drag_grandpa", "do_drag_grandma",
    "do_drag_teacher", "do_drag_neighbour", "do_drag_friends", "do_drag_maid",
};
constexpr int kSlots = 4;

// A person's picture and name label.
std::string personPicture(const std::string& id) { return id + ".png"; }
std::string labelPicture(const std::string& id) { return id + "_label.png"; }

// Slot centres (1 top left, 2 top right, 3 bottom left, 4 bottom right).
const ByClass<std::array<Point, kSlots>>& slotCentres() {
  static const ByClass<std::array<Point, kSlots>> t = {{
      {{{103, 307}, {325, 307}, {101, 558}, {325, 558}}},  // ipad
      {{{103, 307}, {325, 307}, {101, 558}, {325, 558}}},  // iphoneTall
      {{{96, 307}, {295, 307}, {94, 558}, {295, 558}}},    // otherUpTo800
      {{{82, 307}, {236, 307}, {80, 558}, {236, 558}}},    // otherUpTo860
      {{{96, 307}, {290, 307}, {94, 558}, {290, 558}}},    // otherUpTo960
      {{{89, 307}, {265, 307}, {87, 558}, {265, 558}}},    // otherOver960
      {{{103, 307}, {325, 307}, {101, 558}, {325, 558}}},  // iphoneOther
  }};
  return t;
}

struct GridLayout {
  float xStepIn;  // row start: right edge of the line + this
  float topStepIn;
  int rowLength;
  float rowGap;
};

const ByClass<GridLayout>& gridLayouts() {
  static const ByClass<GridLayout> t = {{
      {50, 40, 3, 40},  // ipad
      {20, 30, 4, 70},  // iphoneTall
      {60, 10, 3, 18},  // otherUpTo800
      {70, 60, 4, 38},  // otherUpTo860
      {60, 10, 3, 18},  // otherUpTo960
      {50, 80, 4, 80},  // otherOver960
      {20, 10, 3, 18},  // iphoneOther
  }};
  return t;
}

// The result screen's ring scale (also of the overlay, the four chosen people and the save button)
// and the guard's scale.
struct ResultScales {
  app::ScalePair ring;
  app::ScalePair guard;
};

const ByClass<ResultScales>& resultScales() {
  static const ByClass<ResultScales> t = {{
      {{0.5f, 0.5f}, {1, 1}},       // ipad
      {{0.45f, 0.45f}, {1, 1}},     // iphoneTall
      {{0.41f, 0.45f}, {0.9f, 1}},  // otherUpTo800
      {{0.32f, 0.45f}, {0.9f, 1}},  // otherUpTo860
      {{0.38f, 0.45f}, {0.9f, 1}},  // otherUpTo960
      {{0.38f, 0.5f}, {0.9f, 1.1f}},  // otherOver960
      {{0.45f, 0.45f}, {0.9f, 0.9f}},  // iphoneOther
  }};
  return t;
}

// Where the person of slot i stands on the result screen.
const ByClass<std::array<Point, kSlots>>& resultPlaces() {
  static const ByClass<std::array<Point, kSlots>> t = {{
      {{{403, 307}, {625, 307}, {401, 558}, {625, 558}}},  // ipad
      {{{470, 257}, {670, 257}, {468, 482}, {670, 482}}},  // iphoneTall
      {{{390, 257}, {572, 257}, {388, 482}, {572, 482}}},  // otherUpTo800
      {{{409, 257}, {552, 257}, {407, 482}, {552, 482}}},  // otherUpTo860
      {{{396, 257}, {565, 257}, {394, 482}, {565, 482}}},  // otherUpTo960
      {{{428, 307}, {598, 307}, {426, 558}, {598, 558}}},  // otherOver960
      {{{380, 257}, {580, 257}, {378, 482}, {580, 482}}},  // iphoneOther
  }};
  return t;
}

// The four places of a guard: offset from (centerX, centerY) and rotation in degrees.
struct GuardPreset {
  float dx;
  float rotation;
};
constexpr std::array<GuardPreset, 4> kGuardPresets = {{{150, 10}, {140, -40}, {-150, 100}, {-140, 180}}};

constexpr float kSlotMargin = 20;        // a slot takes drops this far outside its picture
constexpr float kLabelRise = 85;         // a label's top above its person's bottom edge
constexpr float kPersonGap = 35;         // between two people of a row
constexpr eng::Ms kResultDelay = 1000;   // from the fourth drop to the result screen
constexpr eng::Ms kGuardPause = 500;     // between two guard appearances


class Dodrag : public app::SceneBase {
 protected:
  bool idleAtShow() const override { return false; }

  void build(eng::Group) override {
    persons_.clear();
    persons_.reserve(kPeople.size());
    labels_.clear();
    slots_.clear();
    chosenFour_.clear();
    guards_.clear();
    eng::Audio& audio = eng::engine().audio();
    for (const char* s : {"click.mp3", "do_drag.mp3", "do_drag_hit.mp3"}) audio.load(Data::sfxSounds + s);
    for (const char* s : {"do_drag_title.mp3", "do_drag_intro.mp3"}) audio.load(Data::selectSounds + s);

    app::centredPicture(contentGroup, asset("background.jpg"), app::BW, app::BH);
    app::centredPicture(contentGroup, asset("background.jpg"), app::W, app::H);  // the layout frame

    eng::Picture heading = scaledPicture(contentGroup, "do_drag_text.png");
    heading.setAnchor(0, 0);
    heading.setPosition(40, 50);
    eng::Picture circles = scaledPicture(contentGroup, "do_drag_circlegirl.png");
    circles.setAnchor(0, 0);
    circles.setPosition(30, heading.contentBounds().bottom());
    eng::Picture line = scaledPicture(contentGroup, "do_drag_line.png");
    line.setAnchor(0, 0.5f);
    line.setPosition(heading.contentBounds().right(), app::centerY);

    for (const Point& centre : app::byClass(slotCentres())) {
      eng::Picture slot = scaledPicture(contentGroup, "do_drag_circle.png");
      slot.setTint(eng::Color{1, 0, 0, 1});
      slot.setAlpha(0.01f);
      slot.setPosition(centre.x, centre.y);
      slots_.push_back(Slot{slot, false, {}});
    }

    layOutGrid(line.contentBounds().right());

    hand_ = app::stillHintHand(*this, contentGroup, {app::centerX + 100, app::centerY - 200},
                               {app::centerX - 150, app::centerY});
    // A narration that cannot play counts as ended, so the activity still opens.
    playSound(Data::selectSounds + "do_drag_intro.mp3", false, [this](bool) { idleFlag = true; });
  }

 private:
  struct Person {
    eng::Picture picture;
    std::string name;
    int id = 0;  // the slot it occupies, 1 to 4; 0 for none
    Point home;  // top-left corner in the grid
    bool isFocus = false;
    Point grab;  // finger minus position, at the touch's start
  };
  struct Slot {
    eng::Picture picture;
    bool isSet = false;
    std::string name;
  };

  void layOutGrid(float lineRight) {
    const GridLayout& grid = app::byClass(gridLayouts());
    const float rowStart = lineRight + grid.xStepIn;
    float x = rowStart;
    float y = grid.topStepIn;
    for (std::size_t i = 0; i < kPeople.size(); ++i) {
      Person& person = persons_.emplace_back();
      person.name = kPeople[i];
      person.home = {x, y};
      person.picture = scaledPicture(contentGroup, personPicture(person.name));
      person.picture.setAnchor(0, 0);
      person.picture.setPosition(x, y);
      person.picture.setName(person.name);
      person.picture.onTouch([this, i](eng::Node, const eng::TouchEvent& e) {
        dragPerson(i, e);
        return true;  // consumed, whatever the state
      });
      const eng::Rect drawn = person.picture.contentBounds();
      eng::Picture label = scaledPicture(contentGroup, labelPicture(person.name));
      label.setAnchor(0, 0);
      label.setPosition(x, drawn.bottom() - kLabelRise);
      labels_.push_back(label);
      x = drawn.right() + kPersonGap;
      if ((i + 1) % std::size_t(grid.rowLength) == 0) {
        x = rowStart;
        y = drawn.bottom() + grid.rowGap;
      }
    }
  }

  void dragPerson(std::size_t index, const eng::TouchEvent& e) {
    if (!idleFlag) return;
    hand_.remove();  // for good; its slide ends with it
    Person& person = persons_[index];
    eng::Input& input = eng::engine().input();
    switch (e.phase) {
      case eng::TouchPhase::Began:
        input.setFocus(person.picture);
        person.isFocus = true;
        person.grab = {e.x - person.picture.x(), e.y - person.picture.y()};
        break;
      case eng::TouchPhase::Moved:
        if (!person.isFocus) return;
        person.picture.setPosition(e.x - person.grab.x, e.y - person.grab.y);
        person.picture.toFront();
        break;
      case eng::TouchPhase::Ended:
      case eng::TouchPhase::Cancelled:
        if (!person.isFocus) return;
        drop(person, {e.x, e.y});
        input.clearFocus();
        person.isFocus = false;
        break;
    }
  }

  void drop(Person& person, Point finger) {
    idleFlag = false;
    playSound(Data::sfxSounds + "do_drag.mp3");
    // A name sound that cannot play counts as ended: the next drag is not held back for ever.
    playSound(Data::selectSounds + person.name + ".mp3", false, [this](bool) { idleFlag = true; });

    Slot* target = nullptr;
    for (Slot& slot : slots_) {
      eng::Rect r = slot.picture.contentBounds();
      r = {r.x - kSlotMargin, r.y - kSlotMargin, r.width + 2 * kSlotMargin, r.height + 2 * kSlotMargin};
      if (!slot.isSet && r.contains(finger)) {
        target = &slot;
        break;
      }
    }
    if (person.id != 0) {
      Slot& left = slots_[std::size_t(person.id - 1)];
      left.isSet = false;
      left.name.clear();
      person.id = 0;
    }
    if (target) {
      target->isSet = true;
      target->name = person.name;
      person.picture.setAnchor(0.5f, 0.5f);
      person.picture.setPosition(target->picture.x(), target->picture.y());
      person.id = int(target - slots_.data()) + 1;
    } else {
      for (eng::Picture& label : labels_) label.toFront();
      person.picture.setAnchor(0, 0);
      person.picture.setPosition(person.home.x, person.home.y);
    }

    for (const Slot& slot : slots_)
      if (!slot.isSet) return;
    for (const Slot& slot : slots_) chosenFour_.push_back(slot.name);
    for (Person& p : persons_) p.picture.clearTouch();
    startTimer(kResultDelay, [this] {
      clearScreen();
      showResultScreen();
    });
  }

  // ---- result screen ----------------------------------------------------------------------------

  void showResultScreen() {
    playSound(Data::selectSounds + "do_drag_title.mp3");
    resultGroup_ = extraGroup();
    const ResultScales& scales = app::byClass(resultScales());

    for (eng::Picture bg : {app::centredPicture(resultGroup_, asset("background.jpg"), app::BW, app::BH),
                            app::centredPicture(resultGroup_, asset("background.jpg"), app::W, app::H)})
      app::inputBlocker(bg);

    eng::Picture heading = scaledPicture(resultGroup_, "do_drag_text2.png");
    heading.setAnchor(0.5f, 0);
    heading.setPosition(app::centerX, 30);

    eng::Picture ring = ringPicture("do_drag_animcircle.png", scales.ring);
    ring.setPosition(app::centerX, app::centerY + 50);

    eng::Display& display = eng::engine().display();
    eng::Sprite girl =
        display.sprite(resultGroup_, app::buildSheet("do_drag_girl"), app::sequence("bhandOptions", 15, 625, 0));
    app::sheetScaling(girl);
    girl.setPosition(app::centerX + 35, app::centerY);
    girl.play();

    ringPicture("do_drag_allcircle.png", scales.ring).setPosition(ring.x(), ring.y());

    const auto& places = app::byClass(resultPlaces());
    for (std::size_t i = 0; i < chosenFour_.size(); ++i) {
      eng::Picture chosen = ringPicture(personPicture(chosenFour_[i]), scales.ring);
      chosen.setPosition(places[i].x, places[i].y);
      eng::Picture label = scaledPicture(resultGroup_, labelPicture(chosenFour_[i]));
      label.setAnchor(0.5f, 0);
      label.setPosition(chosen.x(), chosen.y() - 20);
    }

    guardSheet_ = app::buildSheet("do_drag_pemko");
    runGuard();

    save_ = ringPicture("do_drag_savebtn.png", scales.ring);
    save_.setAnchor(0.5f, 1);
    save_.setPosition(app::centerX + 300, app::H - 10);
    mayShowAtOnce("quizIntro");  // the save goes on as soon as it is written
    save_.onTap([this](eng::Node, const eng::TapEvent&) {
      saveResult();
      return true;
    });

    next_ = app::nextButton(resultGroup_);
    next_.onTap(app::leavingTap(*this, "quizIntro"));

    home_ = app::homeButton(*this, resultGroup_);
  }

  eng::Picture ringPicture(const std::string& file, app::ScalePair scale) {
    return scaledPicture(resultGroup_, file, scale);
  }

  void runGuard() {
    const GuardPreset& preset = kGuardPresets[std::size_t(eng::engine().random().between(1, 4) - 1)];
    eng::Sprite guard =
        eng::engine().display().sprite(resultGroup_, guardSheet_, app::sequence("howOptions", 29, 1320, 1));
    guards_.push_back(guard);
    const app::ScalePair s = app::byClass(resultScales()).guard;
    guard.setScale(s.x, s.y);
    guard.setPosition(app::centerX + preset.dx, app::centerY);
    guard.setRotation(preset.rotation);
    guard.onEnded([this] {
      playSound(Data::sfxSounds + "do_drag_hit.mp3");
      cancelAll(timerList);  // all fired by now
      // A guard that has run is never shown again: it goes at once, so that a long stay keeps
      // no pile of hidden sprites.
      for (eng::Sprite& g : guards_) g.remove();
      guards_.clear();
      startTimer(kGuardPause, [this] { runGuard(); });
    });
    guard.play();
  }

  void saveResult() {
    if (busyFlag) return;
    busyFlag = true;
    cancelLists();  // no further guard run
    for (eng::Sprite& g : guards_) {
      g.pause();
      g.remove();
    }
    guards_.clear();
    for (eng::Node button : {eng::Node(save_), eng::Node(next_), eng::Node(home_)}) button.setVisible(false);
    // A capture or write that fails says so in one line and keeps any earlier "photo.png"; the
    // road goes on all the same.
    eng::Engine& engine = eng::engine();
    engine.savePng(engine.capture({0, 0, app::W, app::H}, true), "photo.png");
    leave("quizIntro");
  }

  std::vector<Person> persons_;
  std::vector<eng::Picture> labels_;
  std::vector<Slot> slots_;
  eng::Picture hand_;
  std::vector<std::string> chosenFour_;

  eng::Group resultGroup_;
  eng::SheetRef guardSheet_;
  std::vector<eng::Sprite> guards_;
  eng::Picture save_;
  eng::Sprite next_;
  eng::Picture home_;
};

// The selection screen; the result screen is built later in the visit.
app::ScenePictures pictures() {
  app::ScenePictures p{{"background.jpg", "do_drag_text.png", "do_drag_circlegirl.png", "do_drag_line.png",
                        "do_drag_circle.png", "how_3_hand.png"},
                       {}};
  for (const char* person : kPeople) {
    p.assets.push_back(personPicture(person));
    p.assets.push_back(labelPicture(person));
  }
  return p;
}

const bool registered = app::registerScene("dodrag", [] { return std::make_unique<Dodrag>(); }, pictures());

}  // namespace
