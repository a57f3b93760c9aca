/*
 * Builds the shared scene controls in two ways: pictures are loaded, scaled and then inserted in
 * the parent group, while sprites are created in their parent by sharedSprite and scaled
 * afterwards. Only the home button forms that receive a scene attach a leaving tap. The still hand
 * has no sheet to play, so it moves by transitions that start one another through the scene, which
 * ties them to its current screen.
 */
#include "app/buttons.h"

#include <memory>

#include "app/sheets.h"

namespace app {

namespace {

eng::Picture cornerPicture(eng::Group parent, const std::string& file) {
  eng::Picture p = loadRetinaGraphicPng(Data::assets + file);
  sheetScalingObject(p);  // replaces the loader's half scale
  p.setPosition(50, 50);
  parent.insert(p);
  return p;
}

eng::Sprite arrow(eng::Group parent, const char* sheet, float x, Playing playing) {
  eng::Sprite s = sharedSprite(parent, sheet);
  // Scaling comes before placement because placeArrow reads the sprite's yScale; scaling
  // afterwards would move the drawn bottom off centerY.
  sheetScaling(s);
  placeArrow(s, x, centerY);
  if (playing == Playing::now) s.play();
  return s;
}

// One slide of the still hand and, when it ends, the next one.
void slideHand(SceneBase& scene, eng::Picture hand, eng::Point from, eng::Point to, int slide) {
  eng::TweenTo target;
  target.x = to.x;
  target.y = to.y;
  scene.startTransition(hand, target, kHandSlideTime, 0, [&scene, hand, from, to, slide]() mutable {
    // Slides count from 1, so with kHandSlides at 3 the hand jumps back after slides 1 and 2 and
    // stays at `to` after slide 3.
    if (slide >= kHandSlides) return;
    hand.setPosition(from.x, from.y);
    slideHand(scene, hand, from, to, slide + 1);
  });
}

}  // namespace

eng::Picture homeButton(eng::Group parent) { return cornerPicture(parent, "homebtn.png"); }

eng::Picture homeButton(SceneBase& scene, eng::Group parent) {
  eng::Picture p = homeButton(parent);
  p.onTap(leavingTap(scene, "menu"));
  return p;
}

eng::Sprite animatedHomeButton(SceneBase& scene, eng::Group parent, float x, float y, ScalePair scale) {
  eng::Sprite s = sharedSprite(parent, "homeSheet");
  s.setScale(scale.x, scale.y);
  s.setPosition(x, y);
  s.onTap(leavingTap(scene, "menu"));
  s.play();
  return s;
}

void placeArrow(eng::Sprite arrow, float x, float bottomY) {
  // Anchors stay on the canvas: move the canvas so that the drawing's bottom lands on the line.
  const eng::Rect drawn = arrow.drawnRect(1);
  // With a height of 200 and a drawn bottom at 150, the drawing ends 50 below the canvas centre;
  // at yScale 1.2 the centre then goes 60 above bottomY.
  const float drawnBottomBelowCentre = drawn.bottom() - arrow.height() / 2;
  arrow.setPosition(x, bottomY - drawnBottomBelowCentre * arrow.yScale());
}

eng::Sprite nextButton(eng::Group parent, Playing playing) {
  return arrow(parent, "nextSheet", centerX + nextOffsetX(), playing);
}

eng::Sprite backButton(eng::Group parent, Playing playing) {
  return arrow(parent, "backSheet", centerX + backOffsetX(), playing);
}

eng::Picture cornerBackButton(eng::Group parent) { return cornerPicture(parent, "articleback.png"); }

eng::Sprite hintHand(eng::Group parent, float x, float y) {
  eng::Sprite s = sharedSprite(parent, "howFive_handSheet");
  sheetScaling(s);
  s.setPosition(x, y);
  s.play();
  return s;
}

eng::Picture stillHintHand(SceneBase& scene, eng::Group parent, eng::Point from, eng::Point to) {
  eng::Picture hand = scaledPicture(parent, "how_3_hand.png");
  hand.setPosition(from.x, from.y);
  slideHand(scene, hand, from, to, 1);
  return hand;
}

}  // namespace app
