// The framework for every story page of the What section; see page.h.
#include "scenes/what/page.h"

#include "app/buttons.h"

namespace what {

std::string childSheet(int page, int step) { return childSheet(app::data, page, step); }

// With charName "boy", page 5 and step 1 give "what_p5_boy1"; step 0 gives "what_p5_boy".
std::string childSheet(const app::Data& settings, int page, int step) {
  std::string name = "what_p" + std::to_string(page) + "_" + settings.charName;
  if (step > 0) name += std::to_string(step);
  return name;
}

app::ScenePictures pagePictures(std::vector<std::string> sheets, PageHome home) {
  app::ScenePictures p{{"background.jpg"}, std::move(sheets)};
  if (home == PageHome::still) p.assets.push_back("homebtn.png");
  return p;
}

void StoryPage::build(eng::Group) {
  resetLeading();
  // Drops the picture of an earlier build, so that a page whose own home() leaves home_ alone gets
  // an empty handle from homeButton().
  home_ = eng::Picture();
  load(sfx("click.mp3"));
  sounds();
  background();
  layers();
  home();
  lastSteps();
}

void StoryPage::home() { home_ = app::homeButton(*this, contentGroup); }

void StoryPage::decideOnEnd(eng::Sprite sprite, eng::Ms delay, std::string next) {
  // The callback runs long after this call returns, so it keeps its own delay and next.
  sprite.onEnded([this, delay, next = std::move(next)] { advanceStep(delay, next); });
}

}  // namespace what
