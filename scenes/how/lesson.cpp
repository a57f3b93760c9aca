// The How section's chain and the buttons its lessons share; see lesson.h.
#include "scenes/how/lesson.h"

#include "app/scene.h"

namespace how {

// The table is a function-local static, built at the first call. Scene files reach it through
// lessonPictures while their own static registration runs, when a namespace-scope table here might
// not be constructed yet.
const std::vector<ChainRow>& chainTable() {
  using H = Home;
  using T = Tap;
  static const std::vector<ChainRow> table = {
      // scene           next            back            home         next tap      home tap
      {"howOne",       "howTwo",       "",             H::hidden,   T::through, T::through},
      {"howTwo",       "howThree",     "howOne",       H::hidden,   T::handled, T::through},
      {"howThree",     "howFour",      "howTwo",       H::none,     T::handled, T::handled},
      {"howFour",      "howFiveIntro", "howThree",     H::shown,    T::handled, T::through},
      {"howFiveIntro", "",             "",             H::none,     T::handled, T::handled},
      {"howFive",      "howSixIntro",  "howFour",      H::hidden,   T::handled, T::through},
      {"howSixIntro",  "",             "",             H::none,     T::handled, T::handled},
      {"howSix",       "howSeven",     "howFiveIntro", H::hidden,   T::handled, T::handled},
      {"howSeven",     "howEight",     "howSixIntro",  H::hidden,   T::handled, T::handled},
      {"howEight",     "",             "howSeven",     H::animated, T::handled, T::through},
  };
  return table;
}

// Scans the rows in order and compares text. The reference stays valid for the whole run, because
// both the table and the fallback row are static.
const ChainRow& chainRow(std::string_view scene) {
  static const ChainRow none{"", "", "", Home::none, Tap::handled, Tap::handled};
  for (const ChainRow& r : chainTable())
    if (scene == r.scene) return r;
  return none;
}

app::ScenePictures lessonPictures(std::string_view scene, std::vector<std::string> assets,
                                  std::vector<std::string> sheets) {
  app::ScenePictures p{{"background.jpg"}, std::move(sheets)};
  // Only hidden and shown use the still picture in buttons(). So howTwo lists "homebtn.png" after
  // the background, while howEight (animated) and howThree (none) do not.
  const Home home = chainRow(scene).home;
  if (home == Home::hidden || home == Home::shown) p.assets.push_back("homebtn.png");
  p.assets.insert(p.assets.end(), assets.begin(), assets.end());
  return p;
}

eng::Picture Lesson::begin() {
  // Handles and the flag from an earlier build must go first: with revealed_ still true,
  // revealButtons() would return at once and the new arrows would stay hidden.
  next_ = eng::Sprite();
  back_ = eng::Sprite();
  home_ = eng::Node();
  revealed_ = false;
  resetLeading();
  load(sfx(kClick));
  return background();
}

eng::TapListener Lesson::leavingTap(std::string target, Tap tap) {
  // The closure owns its copy of the target, so it outlives the caller's string. The click and
  // scene change start whichever Tap is given; only the returned value differs.
  return [this, target = std::move(target), tap](eng::Node tapped, const eng::TapEvent&) {
    clickThenGo(tapped, kClick, target);
    return tap == Tap::handled;
  };
}

void Lesson::buttons(app::Playing nextPlays) {
  const ChainRow& r = row();
  // Tests the first character, so "" builds no arrow and leaves next_ empty. A row's strings must
  // therefore never be null.
  if (*r.next) {
    next_ = app::nextButton(contentGroup, nextPlays);
    next_.setVisible(false);
  }
  if (*r.back) {
    back_ = app::backButton(contentGroup);
    back_.setVisible(false);
  }
  switch (r.home) {
    case Home::none:
      break;
    case Home::hidden:
    case Home::shown: {
      eng::Picture p = app::homeButton(contentGroup);
      p.onTap(leavingTap("menu", r.homeTap));
      p.setVisible(r.home == Home::shown);
      home_ = p;
      break;
    }
    case Home::animated: {
      const app::ScalePair scale = app::byClass(app::sheetScalingTable());
      eng::Sprite s = app::animatedHomeButton(*this, contentGroup, 70, 70, scale);
      s.onTap(leavingTap("menu", r.homeTap));
      home_ = s;
      break;
    }
  }
}

void Lesson::revealButtons(bool toFront) {
  if (revealed_ || inert()) return;
  revealed_ = true;
  const ChainRow& r = row();
  // home_ is empty for a row without a home button. For a shown or animated one this call changes
  // nothing.
  if (home_) home_.setVisible(true);
  auto reveal = [&](eng::Sprite arrow, const char* target, Tap tap) {
    // An arrow the row lacks, such as howOne's back arrow, was never built and is skipped.
    if (!arrow) return;
    if (toFront) arrow.toFront();
    arrow.setVisible(true);
    if (!arrow.playing()) arrow.play();
    arrow.onTap(leavingTap(target, tap));
  };
  reveal(next_, r.next, r.nextTap);
  reveal(back_, r.back, Tap::handled);
}

eng::Picture Lesson::picture(const std::string& file, float x, float y, float anchorX, float anchorY) {
  eng::Picture p = app::scaledPicture(contentGroup, file);
  p.setAnchor(anchorX, anchorY);
  p.setPosition(x, y);
  return p;
}

eng::Picture Lesson::picture(const std::string& file, float x, float y, app::ScalePair scale, float anchorX,
                             float anchorY) {
  eng::Picture p = picture(file, x, y, anchorX, anchorY);
  p.setScale(scale.x, scale.y);
  return p;
}

eng::Picture Lesson::titleSlide(const std::string& file, float x, float anchorX) {
  // The top anchor makes y the picture's upper edge. With screenTop() at 0 it would travel from
  // -400 to 50, so a picture drawn up to 400 units high starts wholly above the screen.
  eng::Picture p = picture(file, x, screenTop() - 400, anchorX, 0.0f);
  eng::TweenTo to;
  to.y = screenTop() + 50;
  startTransition(p, to, 1000);
  return p;
}

}  // namespace how
