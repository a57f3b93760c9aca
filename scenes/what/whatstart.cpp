// The opening page of the What story: the man and the mascot over the background, two narrations one
// after the other; 1000 ms after the second one ends the page goes on to page one. The same for the
// boy and the girl.
#include <memory>

#include "scenes/what/page.h"

namespace {

using what::Scale;

class WhatStart : public what::StoryPage {
 protected:
  void sounds() override {
    load(what::sfx("what_start_intro.mp3"));
    load(what::sfx("what_start_pemkho.mp3"));
  }

  void layers() override {
    using what::sheet;
    eng::Sprite man = layer(sheet("what_start_man01", 82, 3416).scaled(Scale::page));
    eng::Sprite manLoop = layer(sheet("what_start_man02", 15, 625).forever().hidden());
    eng::Sprite mascot = layer(sheet("what_start_pemko", 82, 3416).scaled(Scale::sheet));
    eng::Sprite text = layer(sheet("what_start_text", 94, 3916).forever().hidden());
    eng::Sprite pop = layer(sheet("what_start_pop", 94, 3916).hidden());

    chain(man, manLoop);
    // The pop layer follows the text layer 1000 ms later and then rests on its last frame.
    chain(mascot, text, [this, pop] { startTimer(1000, [pop] { showAndPlay(pop); }); });
  }

  void lastSteps() override {
    narration(what::sfx("what_start_intro.mp3"), [this] {
      narration(what::sfx("what_start_pemkho.mp3"), [this] { advanceStep(1000, "whatOne"); });
    });
  }
};

const bool registered = app::registerScene(
    "whatStart", [] { return std::make_unique<WhatStart>(); },
    what::pagePictures(
        {"what_start_man01", "what_start_man02", "what_start_pemko", "what_start_text", "what_start_pop"}));

}  // namespace
