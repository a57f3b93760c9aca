// The picture quiz in virtual time: the title card, six answers with their stars, marks and sounds,
// the answer lock, the home button, and the certificate that follows the sixth answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "do_world.h"

using apptest::centreOf;
using dotest::asset;
using dotest::DoWorld;
using dotest::english;
using dotest::sfx;

namespace {

constexpr eng::Ms kCard = 2000;
constexpr eng::Ms kFirstInPlace = kCard + 1000 + 100 + 500;
constexpr eng::Ms kFeedback = 2200;
constexpr eng::Ms kNextInPlace = 3000;  // from an answer
constexpr eng::Ms kCertificate = 4000;  // from the sixth answer

std::string cardFile(int question, bool right) {
  return asset("do_quiz_ans" + std::to_string(question) + (right ? "y" : "n") + ".png");
}

struct QuizScreen {
  DoWorld& w;
  eng::Node card(int question, bool right) { return w.picture(cardFile(question, right)); }
  eng::Point centre(int question, bool right) { return centreOf(card(question, right).contentBounds()); }
  eng::Node blankStar(int i) { return w.pictures(asset("do_quiz_blankstar.png")).at(std::size_t(i - 1)); }
  eng::Sprite star(int i) { return w.sprites("do_quiz_staranim").at(std::size_t(i - 1)); }
  int filledStars() {
    int n = 0;
    for (const eng::Sprite& s : w.sprites("do_quiz_staranim")) n += s.alpha() > 0 ? 1 : 0;
    return n;
  }
  // Sounds started at exactly time t.
  std::vector<std::string> soundsAt(eng::Ms t) {
    std::vector<std::string> out;
    for (const auto& l : w.e.trace().lines())
      if (l.time == t && l.text.rfind("sound play ", 0) == 0) out.push_back(l.text.substr(11));
    return out;
  }
};

// Goes through the title card to question 1 standing in place.
void openQuiz(DoWorld& w) {
  w.go("quizIntro");
  w.e.advanceTo(kFirstInPlace);
}

}  // namespace

// Whole runs of the quiz: every answer's sounds, marks and star, the lock during the feedback and
// the certificate 4000 ms after the sixth answer, on two device classes.
TEST(QuizRoad, SixAnswersFillTheStarsInOrderThenTheCertificate) {
  struct Run {
    apptest::Device device;
    const char* pattern;
  };
  const Run runs[] = {
      {apptest::devices()[0], "RWRRWR"},
      {apptest::devices()[0], "WWWWWW"},  // no star, and still the certificate
      {apptest::devices()[1], "RRRRRR"},  // iphoneTall
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(std::string(app::deviceClassName(run.device.cls)) + " " + run.pattern);
    DoWorld w(run.device);
    QuizScreen q{w};
    w.go("quizIntro");
    w.e.advanceTo(kCard - 1);
    EXPECT_EQ(w.current(), "quizIntro");
    EXPECT_EQ(w.count("sound"), 0u);
    w.e.advanceTo(kCard);
    EXPECT_EQ(w.at("scene show quiz"), kCard);
    EXPECT_EQ(w.at("sound loop " + sfx("menu_nomalbg.mp3")), kCard);
    // Transparent and waiting off screen until 1000 ms; question 1's right card enters on the left.
    EXPECT_FLOAT_EQ(q.card(1, true).alpha(), 0);
    EXPECT_FLOAT_EQ(q.card(1, true).x(), 2 * app::W);
    w.e.advanceTo(kFirstInPlace);
    EXPECT_FLOAT_EQ(q.card(1, true).x(), app::centerX - 170);
    EXPECT_FLOAT_EQ(q.card(1, false).x(), app::centerX + 170);
    for (int i = 2; i <= 6; ++i) EXPECT_FLOAT_EQ(q.card(i, true).x(), 2 * app::W) << "a later pair waits";

    int rights = 0;
    eng::Ms sixth = 0;
    for (int i = 1; i <= 6; ++i) {
      SCOPED_TRACE(i);
      const bool right = run.pattern[i - 1] == 'R';
      const eng::Ms t = w.e.now();
      sixth = t;
      const float tappedX = q.card(i, right).x();
      w.tap(q.centre(i, right));
      const std::vector<std::string> sounds = q.soundsAt(t);
      if (right) {
        ++rights;
        ASSERT_EQ(sounds.size(), 2u);
        EXPECT_TRUE(sounds[0] == english("do_quiz_excellent.mp3") || sounds[0] == english("do_quiz_good.mp3"))
            << sounds[0];
        EXPECT_EQ(sounds[1], sfx("do_quiz_right.mp3"));
      } else {
        EXPECT_EQ(sounds, (std::vector<std::string>{english("do_quiz_nono.mp3"), sfx("do_quiz_wrong.mp3")}));
      }
      // The n-th right answer fills the n-th star, whichever question it answers.
      EXPECT_EQ(q.filledStars(), rights);
      if (rights > 0) {
        EXPECT_FLOAT_EQ(q.blankStar(rights).alpha(), 0);
        EXPECT_GT(q.star(rights).alpha(), 0);
      }
      const eng::Node mark = w.picture(asset(right ? "do_quiz_right.png" : "do_quiz_wrong.png"));
      EXPECT_FLOAT_EQ(mark.alpha(), 1);
      EXPECT_FLOAT_EQ(mark.x(), app::centerX + (tappedX > 500 ? 170 : -170));
      const std::vector<eng::Sprite> feedback = w.sprites(right ? "do_quiz_correctanim" : "do_quiz_wronganim");
      ASSERT_EQ(feedback.size(), 1u);
      EXPECT_TRUE(feedback[0].playing());
      EXPECT_EQ(feedback[0].frame(), 1);

      // Locked: the other card now, and the answered pair after the feedback, count for nothing.
      w.e.advance(1000);
      w.tap(q.centre(i, !right));
      w.e.advanceTo(t + kFeedback);
      EXPECT_FLOAT_EQ(mark.alpha(), 0);
      EXPECT_FALSE(feedback[0].playing());
      w.e.advance(100);
      w.tap(q.centre(i, !right));
      EXPECT_EQ(w.countSince("sound play " + sfx("do_quiz_right.mp3"), t + 1), 0u);
      EXPECT_EQ(w.countSince("sound play " + sfx("do_quiz_wrong.mp3"), t + 1), 0u);
      EXPECT_EQ(q.filledStars(), rights);

      w.e.advanceTo(t + kNextInPlace);
      EXPECT_FLOAT_EQ(q.card(i, true).x(), -2 * app::W);
      if (i < 6) {
        // The next pair stands at its two sides, in either order.
        const float a = q.card(i + 1, true).x(), b = q.card(i + 1, false).x();
        EXPECT_FLOAT_EQ(a + b, 2 * app::centerX);
        EXPECT_FLOAT_EQ(std::abs(a - b), 340);
      }
    }
    const eng::Ms certificate = sixth + kCertificate;
    w.e.advanceTo(certificate - 1);
    EXPECT_TRUE(q.card(6, true).alive());
    EXPECT_FALSE(w.picture(asset("do_quiz_certificate.png")).alive());
    w.e.advanceTo(certificate);
    EXPECT_EQ(w.at("sound stop-all", sixth), certificate);
    EXPECT_EQ(w.at("sound loop " + sfx("do_quiz_certificate.mp3")), certificate);
    EXPECT_EQ(w.at("sound play " + english("do_quiz_intro.mp3")), certificate);
    EXPECT_TRUE(w.picture(asset("do_quiz_certificate.png")).alive());
    EXPECT_TRUE(w.picture(asset("do_quiz_camera.png")).alive());
    EXPECT_FALSE(q.card(6, true).alive());
    EXPECT_TRUE(w.sprites("do_quiz_staranim").empty());
    // The home button lies on top of the view.
    const std::vector<eng::Node> all = w.objects();
    eng::Node top;
    for (const eng::Node& n : all)
      if (n.kind() != eng::NodeKind::Group) top = n;
    EXPECT_TRUE(dotest::isPicture(top, asset("homebtn.png")));
    EXPECT_EQ(w.count("error"), 0u);
  }
}

// A card tapped while its pair still slides in is judged, its mark by its x at that moment.
TEST(QuizAnswers, APairSlidingInCanBeAnswered) {
  DoWorld w;
  QuizScreen q{w};
  openQuiz(w);
  const eng::Ms first = w.e.now();
  w.tap(q.centre(1, false));
  w.e.advanceTo(first + 2750);  // the second pair is half way in
  w.e.transitions().update();
  const bool rightOnRight = q.card(2, true).x() > q.card(2, false).x();
  const eng::Node right = q.card(2, true);
  const float x = right.x();
  EXPECT_LT(x, 2 * app::W);
  EXPECT_GT(std::abs(x - (app::centerX + (rightOnRight ? 170 : -170))), 1);
  w.tap(q.centre(2, true));
  EXPECT_EQ(w.at("sound play " + sfx("do_quiz_right.mp3")), first + 2750);
  EXPECT_FLOAT_EQ(w.picture(asset("do_quiz_right.png")).x(), app::centerX + (x > 500 ? 170 : -170));
}

// Home during the feedback: one click, then the menu with nothing of the quiz pending; the next visit
// starts again at question 1 with its right card on the left.
TEST(QuizHome, HomeDuringTheFeedbackThenANewVisit) {
  DoWorld w;
  QuizScreen q{w};
  openQuiz(w);
  w.tap(q.centre(1, true));
  w.e.advance(500);
  const eng::Ms homeAt = w.e.now();
  w.tap({50, 50});
  w.e.advance(w.len(sfx("click.mp3")) / 2);
  w.tap({50, 50});
  EXPECT_EQ(w.count("sound play " + sfx("click.mp3")), 1u);
  EXPECT_EQ(w.at("sound stop-all", homeAt), -1) << "the music goes on under the click";
  const eng::Ms leaves = homeAt + w.len(sfx("click.mp3"));
  w.e.advanceTo(leaves);
  EXPECT_EQ(w.at("sound stop-all", homeAt), leaves);
  EXPECT_EQ(w.at("scene show menu"), leaves);
  EXPECT_EQ(w.e.transitions().count(), 0u);
  w.e.advance(10000);
  EXPECT_EQ(w.count("scene show"), 3u);

  const eng::Ms again = w.e.now();
  w.go("quizIntro");
  w.e.advanceTo(again + kFirstInPlace);
  EXPECT_EQ(w.current(), "quiz");
  EXPECT_FLOAT_EQ(q.card(1, true).x(), app::centerX - 170);
  EXPECT_EQ(q.filledStars(), 0);
  w.tap(q.centre(1, true));
  EXPECT_EQ(w.at("sound play " + sfx("do_quiz_right.mp3"), again), w.e.now());
  EXPECT_EQ(w.count("error"), 0u);
}

// The quiz's view holds the two backgrounds and the home button itself, the questions in a group
// above them; the certificate comes in a group of its own above those, with home lifted on top.
TEST(QuizLayers, BackgroundsAndHomeInTheViewCertificateInItsOwnGroup) {
  DoWorld w;
  openQuiz(w);
  const eng::Group view = w.e.scenes().viewOf(w.e.scenes().current());
  ASSERT_EQ(view.count(), 4);
  EXPECT_TRUE(dotest::isPicture(view.child(0), asset("background.jpg")));
  EXPECT_NEAR(view.child(0).contentBounds().width, app::BW, 0.01);
  EXPECT_TRUE(dotest::isPicture(view.child(1), asset("background.jpg")));
  EXPECT_NEAR(view.child(1).contentBounds().width, app::W, 0.01);
  EXPECT_TRUE(dotest::isPicture(view.child(2), asset("homebtn.png")));
  EXPECT_EQ(view.child(3).kind(), eng::NodeKind::Group);
  EXPECT_TRUE(eng::Group(view.child(3).shared()).count() > 0) << "the questions";

  QuizScreen q{w};
  for (int i = 1; i <= 6; ++i) {
    w.tap(q.centre(i, false));
    w.e.advance(i < 6 ? kNextInPlace : kCertificate);
  }
  ASSERT_EQ(view.count(), 4);
  EXPECT_TRUE(dotest::isPicture(view.child(1), asset("background.jpg")));
  EXPECT_EQ(view.child(2).kind(), eng::NodeKind::Group);
  EXPECT_TRUE(dotest::isPicture(eng::Group(view.child(2).shared()).child(0), asset("do_quiz_certificate.png")));
  EXPECT_TRUE(dotest::isPicture(view.child(3), asset("homebtn.png")));
}
