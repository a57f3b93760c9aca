// Story page four: the man walks off while the chosen child walks out over the left edge; then the
// child steps on the spot until the page goes on. Two page musics loop and nothing is narrated. The
// end of the man's sprite decides: 4041 ms later the page goes on to page five.
#include <memory>

#include "scenes/what/page.h"

namespace {

using what::Scale;
using what::sheet;

class WhatFour : public what::StoryPage {
 protected:
  void sounds() override {
    load(what::sfx("what_p2_bgh.mp3"));
    load(what::sfx("what_p4.mp3"));
    music(what::sfx("what_p2_bgh.mp3"));
    music(what::sfx("what_p4.mp3"));
  }

  void layers() override {
    eng::Sprite man = layer(sheet("what_p4_m1", 34, 1416).scaled(Scale::page));
    // The child's first sprite stands 100 units left of the centre on every device class.
    eng::Sprite childOne = layer(sheet(what::childSheet(4, 1), 34, 1416).offset(-100));
    eng::Sprite childTwo = layer(sheet(what::childSheet(4, 2), 14, 584).forever().hidden());
    // The man's end and the child's come at the same moment, in either order; each acts alone.
    // A hidden man still reports his end.
    decideOnEnd(man, 4041, "whatFive");
    chain(childOne, childTwo, [man]() mutable { man.setVisible(false); });
  }
};

const bool registered = app::registerScene(
    "whatFour", [] { return std::make_unique<WhatFour>(); },
    [](const app::Data& d) {
      return what::pagePictures({"what_p4_m1", what::childSheet(d, 4, 1), what::childSheet(d, 4, 2)});
    });

}  // namespace
