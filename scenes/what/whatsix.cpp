// Story page six: three looping layers from shared sheets, each scaled by sheetScaling, under one page
// music. No sprite decides: a 4000 ms timer started at the end of the build does, and 1000 ms later
// the page goes on to the punch game's title card.
#include <iterator>
#include <memory>

#include "scenes/what/page.h"

namespace {

using what::Scale;
using what::shared;

// The two strips and the van above them, lowest first: shared sheets.
constexpr const char* kLayers[] = {"whatSix_gOneSheet", "whatSix_gTwoSheet", "whatSix_bubbleSheet"};

class WhatSix : public what::StoryPage {
 protected:
  void sounds() override {
    load(what::sfx("what_p6.mp3"));
    music(what::sfx("what_p6.mp3"));
  }

  void layers() override {
    for (const char* name : kLayers) layer(shared(name).scaled(Scale::sheet));
  }

  void lastSteps() override {
    startTimer(4000, [this] { advanceStep(1000, "dhisumdhisumintro"); });
  }
};

app::ScenePictures pictures() {
  app::ScenePictures p = what::pagePictures({});
  p.shared.assign(std::begin(kLayers), std::end(kLayers));
  return p;
}

const bool registered = app::registerScene("whatSix", [] { return std::make_unique<WhatSix>(); }, pictures());

}  // namespace
