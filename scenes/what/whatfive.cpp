// Story page five: the man (150 units left of the centre), the pOne layer, the chosen child as a
// chain of two sprites and, beside it, a bubble that hands over to a tell picture, under the page
// music and one narration. The end of the child's second sprite decides: 1000 ms later the page goes
// on to page six. The man, pOne, bubble and tell sheets are shared sheets built at start-up.
#include <memory>

#include "scenes/what/page.h"

namespace {

using what::Scale;
using what::shared;
using what::sheet;

class WhatFive : public what::StoryPage {
 protected:
  void sounds() override {
    load(what::sfx("what_p2_bgh.mp3"));
    load(what::sfx("what_p5.mp3"));
    music(what::sfx("what_p2_bgh.mp3"));
    narration(what::sfx("what_p5.mp3"));
  }

  void layers() override {
    // The man's offset is the same on every device class and is not scaled.
    layer(shared("whatFive_mOneSheet").scaled(Scale::page).offset(-150));
    layer(shared("whatFive_pOneSheet"));
    eng::Sprite childOne = layer(sheet(what::childSheet(5, 1), 49, 2041).labelled("gOneInstance"));
    eng::Sprite childTwo = layer(sheet(what::childSheet(5, 2), 71, 2958).labelled("gTwoInstance").hidden());
    eng::Sprite bubble = layer(shared("whatFive_bubbleSheet"));
    eng::Sprite tell = layer(shared("whatFive_tellSheet").hidden());
    chain(childOne, childTwo);
    decideOnEnd(childTwo, 1000, "whatSix");
    chain(bubble, tell);  // decides nothing; the tell layer rests on its last frame
  }
};

const bool registered = app::registerScene(
    "whatFive", [] { return std::make_unique<WhatFive>(); },
    [](const app::Data& d) {
      app::ScenePictures p = what::pagePictures({what::childSheet(d, 5, 1), what::childSheet(d, 5, 2)});
      p.shared = {"whatFive_mOneSheet", "whatFive_pOneSheet", "whatFive_bubbleSheet", "whatFive_tellSheet"};
      return p;
    });

}  // namespace
