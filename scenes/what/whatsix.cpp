// Story page six: three looping layers from shared sheets, each scaled by sheetScaling, under one page
// music. No sprite decides: a 4000 ms timer started at the end of the build does, and 1000 ms later
// the page goes on to the punch game's title card.
#include <memory>

#include "scenes/what/page.h"

namespace {

using what::Scale;
using what::shared;

class WhatSix : public what::StoryPage {
 protected:
  void sounds() override {
    load(what::sfx("what_p6.mp3"));
    music(what::sfx("what_p6.mp3"));
  }

  void layers() override {
    layer(shared("whatSix_gOneSheet").scaled(Scale::sheet));
    layer(shared("whatSix_gTwoSheet").scaled(Scale::sheet));
    layer(shared("whatSix_bubbleSheet").scaled(Scale::sheet));  // the van, above the strips
  }

  void lastSteps() override {
    startTimer(4000, [this] { advanceStep(1000, "dhisumdhisumintro"); });
  }
};

const bool registered =
    app::registerScene("whatSix", [] { return std::make_unique<WhatSix>(); }, what::pagePictures({}));

}  // namespace
