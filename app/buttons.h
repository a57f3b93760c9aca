// The controls that many scenes share: the home button (still and animated), the next and back
// arrows, the corner back button and the hint hand (sprite and still forms). Each is built by the
// scene that shows it, into the group it is given, and goes with that group.
#pragma once

#include <string>

#include "app/data.h"
#include "app/scene.h"
#include "engine/engine.h"

namespace app {

// The still home button: "homebtn.png" by loadRetinaGraphicPng, sheetScalingObject, centred at
// (50, 50). No listener: attach leavingTap(scene, "menu") (or a scene's own tap) when it is to
// take taps; hidden, it takes none.
eng::Picture homeButton(eng::Group parent);
// The same, taking taps at once: clickThenGo with "click.mp3" to "menu".
eng::Picture homeButton(SceneBase& scene, eng::Group parent);

// The animated home button: a sprite of homeSheet playing homeOptions, centred at (x, y) with the
// given scale, playing from now; its tap is clickThenGo with "click.mp3" to "menu" and its tap area
// is the drawn part of its current frame.
eng::Sprite animatedHomeButton(SceneBase& scene, eng::Group parent, float x, float y, ScalePair scale);

// The arrows: nextSheet / backSheet sprites, scaled by sheetScaling, the canvas centred on
// centerX + nextOffsetX / backOffsetX, the bottom of the drawn arrow on centerY. Playing from now
// unless told otherwise; no listener (attach leavingTap with the target when it is to take taps).
enum class Playing { now, later };
eng::Sprite nextButton(eng::Group parent, Playing playing = Playing::now);
eng::Sprite backButton(eng::Group parent, Playing playing = Playing::now);

// Places an arrow sprite: canvas centre on x, the bottom of its drawing (frame 1) on bottomY, at the
// sprite's current scale.
void placeArrow(eng::Sprite arrow, float x, float bottomY);

// The corner back button: "articleback.png" by loadRetinaGraphicPng, sheetScalingObject, centred at
// (50, 50). No listener.
eng::Picture cornerBackButton(eng::Group parent);

// The hint hand, sprite form: howFive_handSheet playing howFive_handOptions, sheetScaling, its canvas
// centred on (x, y) so that the hand hangs below the point; playing from now; no listener.
eng::Sprite hintHand(eng::Group parent, float x, float y);

// The hint hand, still form: "how_3_hand.png" by loadRetinaGraphicPng and scalingObject, sliding from
// `from` to `to` in 1500 ms three times (back to `from` after the first two), each slide a tracked
// transition of the scene; it rests at `to` after the third. Removing the hand ends its slides.
eng::Picture stillHintHand(SceneBase& scene, eng::Group parent, eng::Point from, eng::Point to);

inline constexpr eng::Ms kHandSlideTime = 1500;
inline constexpr int kHandSlides = 3;

}  // namespace app
