// The last story page: the chosen child in a short loop and five pop layers that play together once,
// while the narration is spoken; when the narration ends the child stops where it is. The page never
// leaves by itself: its animated home button, scaled like the child, is the only way out. It starts
// no timer and plays no page music.
#include <iterator>
#include <memory>

#include "app/buttons.h"
#include "scenes/what/page.h"

namespace {

using what::Scale;

// The five pop layers: shared sheets.
constexpr const char* kPops[] = {"whatSeven_pOneSheet", "whatSeven_pTwoSheet", "whatSeven_pThreeSheet",
                                 "whatSeven_pFourSheet", "whatSeven_pFiveSheet"};

class WhatSeven : public what::StoryPage {
 protected:
  void sounds() override { load(what::english("what_p7.mp3")); }

  void layers() override {
    child_ = layer(what::sheet(what::childSheet(7), 25, 1041).forever().scaled(Scale::page).offset(0, -10));
    // Thirty units below the child, with its scale; no end listener: each rests on its last frame.
    for (const char* pop : kPops) layer(what::shared(pop).offset(0, 20));
  }

  void home() override { app::animatedHomeButton(*this, contentGroup, 60, 70, leadingScale()); }

  void lastSteps() override {
    narration(what::english("what_p7.mp3"), [child = child_]() mutable { child.pause(); });
  }

 private:
  eng::Sprite child_;
};

const bool registered = app::registerScene(
    "whatSeven", [] { return std::make_unique<WhatSeven>(); },
    [](const app::Data& d) {
      app::ScenePictures p = what::pagePictures({what::childSheet(d, 7)}, what::PageHome::animated);
      p.shared.assign(std::begin(kPops), std::end(kPops));
      return p;
    });

}  // namespace
