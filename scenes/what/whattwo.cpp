// Story page two: the chosen child's sprite and, above it, the man's two sprites, under page music
// and one narration. The end of the child's sprite decides: 1000 ms later the page goes on to page
// three, whatever the narration's length.
#include <memory>

#include "scenes/what/page.h"

namespace {

using what::Scale;

class WhatTwo : public what::StoryPage {
 protected:
  void sounds() override {
    load(what::sfx("what_p2_bgh.mp3"));
    load(what::sfx("what_p2_sc2.mp3"));
    music(what::sfx("what_p2_bgh.mp3"));
    narration(what::sfx("what_p2_sc2.mp3"));
  }

  void layers() override {
    using what::sheet;
    eng::Sprite child = layer(sheet(what::childSheet(2), 204, 8500).scaled(Scale::page));
    eng::Sprite manOne = layer(sheet("what_p2_m1", 131, 5458));
    eng::Sprite manTwo = layer(sheet("what_p2_m2", 73, 3083).hidden());
    chain(manOne, manTwo);
    // The child stays on its last frame; its end is the deciding event.
    onEnd(child, [this] { gTwoListener(); });
  }

 private:
  void gTwoListener() { advanceStep(1000, "whatThree"); }
};

const bool registered = app::registerScene(
    "whatTwo", [] { return std::make_unique<WhatTwo>(); },
    [](const app::Data& d) { return what::pagePictures({what::childSheet(d, 2), "what_p2_m1", "what_p2_m2"}); });

}  // namespace
