// Story page one: the chosen child's two sprites and a butterfly, then the man's four sprites with
// the mascot joining the third, under page music and two narrations. The page goes on to page two
// 1000 ms after the narration "what_p1.mp3" ends; that narration starts when the man's second
// sprite ends.
#include <memory>

#include "app/launch.h"
#include "scenes/what/page.h"

namespace {

using what::Scale;

class WhatOne : public what::StoryPage {
 protected:
  void sounds() override {
    load(what::sfx("what_p1_bg1s.mp3"));
    load(what::sfx("what_p1_sc1.mp3"));
    load(what::sfx("what_p1.mp3"));
    music(what::sfx("what_p1_bg1s.mp3"));
    narration(what::sfx("what_p1_sc1.mp3"));
  }

  void layers() override {
    // On the narrow otherUpTo860 screens the child and the man stand apart; the butterfly keeps the
    // centre on every class.
    const bool apart = app::deviceClass() == app::DeviceClass::otherUpTo860;
    const float childX = apart ? -100.0f : 0.0f;
    const float manX = apart ? 100.0f : 0.0f;

    using what::sheet;
    eng::Sprite butterfly = layer(sheet("what_p1_bfly", 102, 3500).scaled(Scale::sheet).hidden());
    eng::Sprite childOne = layer(sheet(what::childSheet(1, 1), 117, 4875).scaled(Scale::page).offset(childX));
    eng::Sprite childTwo = layer(sheet(what::childSheet(1, 2), 217, 9041).offset(childX).hidden());
    eng::Sprite manOne = layer(sheet("what_p1_mone", 65, 2708).offset(manX).hidden());
    eng::Sprite manTwo = layer(sheet("what_p1_mtwo", 35, 1458).offset(manX).hidden());
    eng::Sprite manThree = layer(sheet("what_p1_mthree", 82, 3416).offset(manX).hidden());
    eng::Sprite manFour = layer(sheet("what_p1_mfour", 30, 1250).forever().offset(manX).hidden());
    eng::Sprite mascot = layer(sheet("what_start_pemko", 82, 3416).offset(manX).hidden());

    // Two chains from here: the child's second sprite, and the butterfly leading on to the man. The
    // butterfly flies above everything, the home button included; it takes no taps, so home still
    // gets them.
    chain(childOne, childTwo, [childOne, butterfly]() mutable {
      childOne.pause();
      showAndPlay(butterfly);
      butterfly.toFront();
    });
    onEnd(butterfly, [manOne] { showAndPlay(manOne); });
    chain(manOne, manTwo);
    chain(manTwo, manThree, [this, mascot] {
      showAndPlay(mascot);
      narration(what::sfx("what_p1.mp3"), [this] { advanceStep(1000, "whatTwo"); });
    });
    chain(manThree, manFour);
  }
};

const bool registered = app::registerScene(
    "whatOne", [] { return std::make_unique<WhatOne>(); }, [](const app::Data& d) {
      return what::pagePictures({"what_p1_bfly", what::childSheet(d, 1, 1), what::childSheet(d, 1, 2), "what_p1_mone",
                                 "what_p1_mtwo", "what_p1_mthree", "what_p1_mfour", "what_start_pemko"});
    });

}  // namespace
