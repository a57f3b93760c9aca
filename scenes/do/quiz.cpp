// The picture quiz and its certificate, one scene.
//
// Quiz: six questions, each a pair of picture cards (one right, one wrong) that slide in from the
// right side by side; the child taps one. Every answer gets a feedback animation, a mark on the
// tapped card and spoken feedback over the looping music; a right answer also fills the next of six
// stars. idleFlag holds taps back for 2200 ms from each answer; 2500 ms after it the answered pair
// slides out to the left while the next one slides in, its sides drawn at random. 4000 ms after the
// sixth answer the questions go and the certificate is shown. The home button leads to the menu at
// any time until the certificate is saved.
//
// Certificate: a certificate with an empty place for the child's photo and a camera button. The
// camera query decides what a tap does: take a picture, show the permission pop-up, or the alert
// "Oops!". A picture is shown over a black backdrop with a crop frame; the frame is dragged and,
// at its release, the screen inside it (30 in from every side, kept on the visible screen) is cut
// out and set mirrored into the certificate under the photo frame, once a visit. Save writes the
// content area without buttons as "certificate.png", with a photo-library copy, and goes to the
// menu at once.
//
// The scene's view holds, bottom to top: the full-screen background, the content-area background
// (the reference of every position), the home button, the contentGroup with the questions, and,
// once shown, the certificate's group.
#include <algorithm>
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
using pages::english;
using pages::sfx;

constexpr int kQuestions = 6;

struct QuizLayout {
  float cardTop;      // below the content area's top edge
  float firstStarX;   // left edge of the first blank star
  app::ScalePair starScale;
  float feedbackDy;   // centre of the feedback sprites below centerY
};

const ByClass<QuizLayout>& quizLayouts() {
  static const ByClass<QuizLayout> t = {{
      {150, 330, {0.5f, 0.5f}, 0},     // ipad
      {100, 390, {0.5f, 0.5f}, -60},   // iphoneTall
      {100, 300, {0.44f, 0.5f}, -60},  // otherUpTo800
      {100, 300, {0.44f, 0.5f}, -140},  // otherUpTo860
      {100, 300, {0.44f, 0.5f}, -60},  // otherUpTo960
      {150, 340, {0.4f, 0.5f}, -60},   // otherOver960
      {100, 300, {0.5f, 0.5f}, -60},   // iphoneOther
  }};
  return t;
}

constexpr float kSide = 170;          // a card's x offset from centerX in place
constexpr float kStarPitch = 60;
constexpr float kMarkSideFrom = 500;  // a tapped card right of this gets its mark on the right side
constexpr eng::Ms kCardsShow = 1000;  // the cards become opaque; question 1 starts to enter
constexpr eng::Ms kSlideDelayFirst = 100;
constexpr eng::Ms kSlideDelay = 2500;
constexpr eng::Ms kSlideTime = 500;
constexpr eng::Ms kFeedbackTime = 2200;
constexpr eng::Ms kQuizEnd = 4000;
constexpr float kCropInset = 30;  // the cut-out lies this far inside the crop frame

// The picture of a question's right or wrong card (questions from 1).
std::string cardPicture(int question, bool right) {
  return "do_quiz_ans" + std::to_string(question) + (right ? "y.png" : "n.png");
}

eng::TweenTo toX(float x) {
  eng::TweenTo t;
  t.x = x;
  return t;
}

class Quiz : public app::SceneBase {
 protected:
  void build(eng::Group view) override {
    const QuizLayout& layout = app::byClass(quizLayouts());
    index_ = 1;
    starFlag_ = 1;
    questions_ = {};
    certificateGroup_ = eng::Group();
    framing_ = false;
    frameFocus_ = false;

    eng::Audio& audio = eng::engine().audio();
    for (const char* s : {"menu_nomalbg.mp3", "click.mp3", "do_quiz_right.mp3", "do_quiz_wrong.mp3",
                          "do_quiz_certificate.mp3"})
      audio.load(sfx(s));
    for (const char* s : {"do_quiz_excellent.mp3", "do_quiz_good.mp3", "do_quiz_nono.mp3", "do_quiz_intro.mp3"})
      audio.load(english(s));
    playSound(sfx("menu_nomalbg.mp3"), true);

    app::centredPicture(view, Data::assets + "background.jpg", app::BW, app::BH);
    addExtra(app::centredPicture(view, Data::assets + "background.jpg", app::W, app::H));

    eng::Display& display = eng::engine().display();
    const eng::SheetRef starSheet = app::buildSheet("do_quiz_staranim");
    const eng::Sequence starOptions = app::sequence("bhandOptions", 33, 1416, 1);
    float starX = layout.firstStarX;
    for (int i = 0; i < kQuestions; ++i) {
      Question& q = questions_[std::size_t(i)];
      q.right = card(cardPicture(i + 1, true), i, true, layout.cardTop);
      q.wrong = card(cardPicture(i + 1, false), i, false, layout.cardTop);
      const float cardBottom = q.right.contentBounds().bottom();
      q.blankStar = scaledPicture(contentGroup, "do_quiz_blankstar.png");
      q.blankStar.setAnchor(0, 0);
      q.blankStar.setPosition(starX, cardBottom + 50);
      q.star = display.sprite(contentGroup, starSheet, starOptions);
      q.star.setScale(layout.starScale.x, layout.starScale.y);
      q.star.setPosition(starX + 20, cardBottom + 70);
      q.star.setAlpha(0);
      startTimer(kCardsShow, [q] {
        eng::Node(q.right).setAlpha(1);
        eng::Node(q.wrong).setAlpha(1);
      });
      starX += kStarPitch;
    }

    rightImage_ = mark("do_quiz_right.png", questions_[0].right, app::centerX - kSide);
    wrongImage_ = mark("do_quiz_wrong.png", questions_[0].wrong, app::centerX + kSide);
    rightInstance_ = feedback("do_quiz_correctanim", "introOptions", layout.feedbackDy);
    wrongInstance_ = feedback("do_quiz_wronganim", "wrongOptions", layout.feedbackDy);

    home_ = app::homeButton(*this, view);
    addExtra(home_);
    view.insert(contentGroup);

    startTimer(kCardsShow, [this] { enter(questions_[0], true, kSlideDelayFirst); });
  }

 private:
  struct Question {
    eng::Picture right;
    eng::Picture wrong;
    eng::Picture blankStar;
    eng::Sprite star;
  };

  eng::Picture card(const std::string& file, int question, bool right, float top) {
    eng::Picture c = scaledPicture(contentGroup, file);
    c.setAnchor(0.5f, 0);
    c.setPosition(2 * app::W, top);
    c.setAlpha(0);
    c.setName(right ? "right" : "wrong");  // the card's flag
    c.onTap([this, question, right](eng::Node tapped, const eng::TapEvent&) {
      judge(question, right, tapped);
      return true;
    });
    return c;
  }

  eng::Picture mark(const char* file, const eng::Picture& cardOfFirst, float x) {
    eng::Picture m = scaledPicture(contentGroup, file);
    m.setAnchor(0.5f, 1);
    m.setPosition(x, cardOfFirst.contentBounds().bottom() - 10);
    m.setAlpha(0);
    return m;
  }

  eng::Sprite feedback(const std::string& sheet, const char* label, float dy) {
    eng::Sprite s = eng::engine().display().sprite(contentGroup, app::buildSheet(sheet), app::sequence(label, 40, 1666, 1));
    app::sheetScaling(s);
    s.setPosition(app::centerX, app::centerY + dy);
    s.setAlpha(0);
    return s;
  }

  // Slides a waiting pair to its sides, the right card on the left or on the right.
  void enter(Question& q, bool rightOnLeft, eng::Ms delay) {
    startTransition(q.right, toX(app::centerX + (rightOnLeft ? -kSide : kSide)), kSlideTime, delay);
    startTransition(q.wrong, toX(app::centerX + (rightOnLeft ? kSide : -kSide)), kSlideTime, delay);
  }

  static void replay(eng::Sprite s) {
    s.setAlpha(1);
    s.setFrame(1);
    s.play();
  }

  void judge(int question, bool right, eng::Node tapped) {
    if (!idleFlag || question != index_ - 1) return;
    idleFlag = false;
    const float markX = tapped.x() > kMarkSideFrom ? app::centerX + kSide : app::centerX - kSide;
    if (right) {
      Question& filled = questions_[std::size_t(starFlag_ - 1)];
      filled.blankStar.setAlpha(0);
      replay(filled.star);
      ++starFlag_;
      replay(rightInstance_);
      playSound(english(eng::engine().random().between(1, 2) == 1 ? "do_quiz_excellent.mp3" : "do_quiz_good.mp3"));
      rightImage_.setX(markX);
      rightImage_.setAlpha(1);
      playSound(sfx("do_quiz_right.mp3"));
    } else {
      replay(wrongInstance_);
      playSound(english("do_quiz_nono.mp3"));
      playSound(sfx("do_quiz_wrong.mp3"));
      wrongImage_.setX(markX);
      wrongImage_.setAlpha(1);
    }

    Question& answered = questions_[std::size_t(index_ - 1)];
    startTransition(answered.right, toX(-2 * app::W), kSlideTime, kSlideDelay);
    startTransition(answered.wrong, toX(-2 * app::W), kSlideTime, kSlideDelay);
    ++index_;
    if (index_ <= kQuestions)
      enter(questions_[std::size_t(index_ - 1)], eng::engine().random().between(1, 2) == 1, kSlideDelay);
    else
      startTimer(kQuizEnd, [this] { endQuiz(); });

    startTimer(kFeedbackTime, [this] {
      for (eng::Node n : {eng::Node(rightImage_), eng::Node(wrongImage_), eng::Node(wrongInstance_),
                          eng::Node(rightInstance_)})
        n.setAlpha(0);
      rightInstance_.pause();
      wrongInstance_.pause();
      idleFlag = true;
    });
  }

  void endQuiz() {
    eng::engine().audio().stopAll();
    for (Question& q : questions_) {
      q.blankStar.remove();
      q.star.remove();
    }
    contentGroup.remove();
    showCertificate();
  }

  // ---- certificate ------------------------------------------------------------------------------

  void showCertificate() {
    playSound(sfx("do_quiz_certificate.mp3"), true);
    playSound(english("do_quiz_intro.mp3"));
    certificateGroup_ = extraGroup();
    eng::Picture certificate = scaledPicture(certificateGroup_, "do_quiz_certificate.png");
    certificate.setPosition(app::centerX, app::centerY);
    medal_ = scaledPicture(certificateGroup_, "do_quiz_madel.png");
    medal_.setAnchor(1, 0.5f);
    medal_.setPosition(app::W - 50, app::centerY);
    placeholder_ = scaledPicture(certificateGroup_, "do_quiz_bracket_white.png");
    placeholder_.setPosition(app::centerX - 150, app::centerY);
    camera_ = scaledPicture(certificateGroup_, "do_quiz_camera.png");
    camera_.setPosition(placeholder_.x(), placeholder_.y());
    camera_.onTap([this](eng::Node, const eng::TapEvent&) {
      cameraTap();
      return true;
    });
    home_.toFront();
  }

  void cameraTap() {
    eng::Engine& engine = eng::engine();
    eng::Camera& camera = engine.camera();
    if (camera.mayUse()) {
      camera.capture([this](eng::Image photo) { photoTaken(photo); });
    } else if (camera.hasCamera() && camera.canRequestPermission()) {
      camera.requestPermission("Camera");  // a later tap asks again
    } else {
      engine.dialogs().alert("Oops!", "This device Does not Support Camera", {"OK"});
    }
  }

  // The camera's picture, or none when the capture was cancelled.
  void photoTaken(const eng::Image& photo) {
    if (!photo || framing_ || !camera_.visible()) return;
    framing_ = true;
    eng::Display& display = eng::engine().display();
    backdrop_ = display.rect(certificateGroup_, app::W, app::H);
    backdrop_.setFill(eng::Color{0, 0, 0, 1});
    backdrop_.setPosition(app::centerX, app::centerY);
    app::inputBlocker(backdrop_);
    photo_ = display.picture(certificateGroup_, photo);
    app::scalingObject(photo_);
    photo_.setPosition(app::centerX, app::centerY);
    cropFrame_ = scaledPicture(certificateGroup_, "do_quiz_camera_border.png");
    cropFrame_.setPosition(app::centerX, app::centerY);
    cropFrame_.onTouch([this](eng::Node, const eng::TouchEvent& e) {
      dragFrame(e);
      return true;
    });
  }

  void dragFrame(const eng::TouchEvent& e) {
    cropFrame_.toFront();
    eng::Input& input = eng::engine().input();
    switch (e.phase) {
      case eng::TouchPhase::Began:
        input.setFocus(cropFrame_);
        frameFocus_ = true;
        grab_ = {e.x - cropFrame_.x(), e.y - cropFrame_.y()};
        break;
      case eng::TouchPhase::Moved:
        if (frameFocus_) cropFrame_.setPosition(e.x - grab_.x, e.y - grab_.y);
        break;
      case eng::TouchPhase::Ended:
      case eng::TouchPhase::Cancelled:
        if (!frameFocus_) return;
        input.clearFocus();
        frameFocus_ = false;
        cropFrame_.setVisible(false);
        home_.setVisible(false);
        {
          const eng::Image cut = eng::engine().capture(cropRect(), false);
          cropFrame_.remove();
          placePhoto(cut);
        }
        break;
    }
  }

  // The frame's bounds shrunk by 30 on every side, kept on the visible screen: the part on screen
  // of a frame dragged partly off it, and what an unmoved frame would give for one wholly off it.
  eng::Rect cropRect() const {
    auto shrunk = [](eng::Rect r) {
      return eng::Rect{r.x + kCropInset, r.y + kCropInset, r.width - 2 * kCropInset, r.height - 2 * kCropInset};
    };
    const eng::Rect frame = cropFrame_.contentBounds();
    const eng::Rect wanted = shrunk(frame);
    const eng::Rect screen{app::centerX - app::BW / 2, app::centerY - app::BH / 2, app::BW, app::BH};
    const float left = std::max(wanted.left(), screen.left()), right = std::min(wanted.right(), screen.right());
    const float top = std::max(wanted.top(), screen.top()), bottom = std::min(wanted.bottom(), screen.bottom());
    if (right > left && bottom > top) return {left, top, right - left, bottom - top};
    return shrunk({app::centerX - frame.width / 2, app::centerY - frame.height / 2, frame.width, frame.height});
  }

  void placePhoto(const eng::Image& cut) {
    backdrop_.remove();
    photo_.remove();
    home_.setVisible(true);
    if (cut) {
      eng::Picture cutOut = eng::engine().display().picture(certificateGroup_, cut);
      cutOut.setPosition(app::centerX - 150, app::centerY - 20);
      cutOut.setXScale(-cutOut.xScale());  // mirrored
    }
    eng::Picture photoFrame = scaledPicture(certificateGroup_, "do_quiz_bracket_two.png");
    photoFrame.setPosition(app::centerX - 150, app::centerY);
    medal_.toFront();
    placeholder_.setVisible(false);
    home_.toFront();
    save_ = scaledPicture(view(), "do_drag_savebtn.png");
    save_.setAnchor(0.5f, 1);
    save_.setPosition(app::centerX + 300, app::H - 10);
    addExtra(save_);
    mayShowAtOnce("menu");  // the save goes on to the menu as soon as it is written
    save_.onTap([this](eng::Node, const eng::TapEvent&) {
      saveCertificate();
      return true;
    });
    camera_.setVisible(false);  // one photo a visit
  }

  void saveCertificate() {
    if (busyFlag) return;
    busyFlag = true;
    save_.remove();
    home_.remove();
    // A capture or write that fails says so in one line and keeps any earlier "certificate.png";
    // the switch to the menu follows all the same.
    eng::Engine& engine = eng::engine();
    engine.savePng(engine.capture({0, 0, app::W, app::H}, true), "certificate.png");
    leave("menu");
  }

  int index_ = 1;     // the current question, 1 to 6; 7 once the sixth is answered
  int starFlag_ = 1;  // the star the next right answer fills
  std::array<Question, kQuestions> questions_;
  eng::Picture rightImage_;
  eng::Picture wrongImage_;
  eng::Sprite rightInstance_;
  eng::Sprite wrongInstance_;
  eng::Picture home_;

  eng::Group certificateGroup_;
  eng::Picture medal_;
  eng::Picture placeholder_;
  eng::Picture camera_;
  bool framing_ = false;
  eng::Box backdrop_;
  eng::Picture photo_;
  eng::Picture cropFrame_;
  bool frameFocus_ = false;
  eng::Point grab_;
  eng::Picture save_;
};

// The questions; the certificate is built later in the visit.
app::ScenePictures pictures() {
  app::ScenePictures p{
      {"background.jpg", "do_quiz_blankstar.png", "do_quiz_right.png", "do_quiz_wrong.png", "homebtn.png"},
      {"do_quiz_staranim", "do_quiz_correctanim", "do_quiz_wronganim"}};
  for (int i = 1; i <= kQuestions; ++i) {
    p.assets.push_back(cardPicture(i, true));
    p.assets.push_back(cardPicture(i, false));
  }
  return p;
}

const bool registered = app::registerScene("quiz", [] { return std::make_unique<Quiz>(); }, pictures());

}  // namespace
