// Story page three: the man and the chosen child together, each a chain of three sprites, running at
// the same time over the page music and one narration. The end of the man's chain decides: 1000 ms
// later the page goes on to page four. The child's chain decides nothing and runs on meanwhile.
#include <memory>

#include "scenes/what/page.h"

namespace {

using what::Scale;
using what::sheet;

class WhatThree : public what::StoryPage {
 protected:
  void sounds() override {
    load(what::sfx("what_p2_bgh.mp3"));
    load(what::sfx("what_p3.mp3"));
    music(what::sfx("what_p2_bgh.mp3"));
    narration(what::sfx("what_p3.mp3"));
  }

  void layers() override {
    // The man's second step plays its 65 frames in 1700 ms, faster than the child's.
    eng::Sprite manOne = layer(sheet("what_p3_m1", 40, 1666).scaled(Scale::page));
    eng::Sprite manTwo = layer(sheet("what_p3_m2", 65, 1700).hidden());
    eng::Sprite manThree = layer(sheet("what_p3_m3", 67, 2791).hidden());
    eng::Sprite childOne = layer(sheet(what::childSheet(3, 1), 40, 1666));
    eng::Sprite childTwo = layer(sheet(what::childSheet(3, 2), 65, 2708).hidden());
    eng::Sprite childThree = layer(sheet(what::childSheet(3, 3), 67, 2791).hidden());
    chain(manOne, manTwo);
    chain(manTwo, manThree);
    // The man stays on his last frame; his end is the deciding event.
    decideOnEnd(manThree, 1000, "whatFour");
    chain(childOne, childTwo);
    chain(childTwo, childThree);  // the child's last step has no end action
  }
};

const bool registered = app::registerScene(
    "whatThree", [] { return std::make_unique<WhatThree>(); }, [](const app::Data& d) {
      return what::pagePictures({"what_p3_m1", "what_p3_m2", "what_p3_m3", what::childSheet(d, 3, 1),
                                 what::childSheet(d, 3, 2), what::childSheet(d, 3, 3)});
    });

}  // namespace
