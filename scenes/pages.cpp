// The toolkit of the narrated picture pages; see pages.h.
#include "scenes/pages.h"

#include "app/launch.h"
#include "app/sheets.h"

namespace pages {

// Turns Layer descriptions into placed sprites and lets the end of an animation or sound drive the
// next step of a page. layer() picks the sheet, then applies scale, position and start state in
// that order. The first Scale::page sprite is remembered for Scale::leading layers to copy, so the
// order of layer() calls matters.
std::string sfx(const std::string& file) { return app::Data::sfxSounds + file; }
std::string english(const std::string& file) { return app::Data::selectSounds + file; }
std::string asset(const std::string& file) { return app::Data::assets + file; }

Layer sheet(std::string name, int count, eng::Ms time) {
  Layer l;
  l.sheet = std::move(name);
  l.count = count;
  l.time = time;
  return l;
}

Layer shared(std::string sheetName) {
  Layer l;
  l.shared = std::move(sheetName);
  return l;
}

app::ScalePair Page::leadingScale() const {
  // Reads the scale at the moment of the call, so a leading sprite rescaled after layer() hands
  // its new scale to later layers.
  if (leading_) return {leading_.xScale(), leading_.yScale()};
  return app::pageScaling();
}

eng::Sprite Page::layer(const Layer& l) {
  eng::SheetRef sheet;
  eng::Sequence seq;
  // A shared name wins: count, time, loopCount and label are then ignored.
  if (!l.shared.empty()) {
    const app::SharedSheet& shared = app::sharedSheet(l.shared);
    sheet = shared.sheet;
    seq = shared.options;
  } else {
    sheet = app::buildSheet(l.sheet);
    seq.name = l.label;
    // For example, sheet("how_2_hand", 30, 1250).forever() plays frames 1 to 30 in 1250 ms with
    // loopCount 0, which repeats.
    seq.start = 1;
    seq.count = l.count;
    seq.time = l.time;
    seq.loopCount = l.loopCount;
  }
  // A sequence longer than its sheet is reported by the display, naming the sheet.
  eng::Sprite s = eng::engine().display().sprite(contentGroup, sheet, seq);
  switch (l.scale) {
    case Scale::page: {
      const app::ScalePair p = app::pageScaling();
      s.setScale(p.x, p.y);
      // Later Scale::page layers get the same scaling but do not replace the first.
      if (!leading_) leading_ = s;
      break;
    }
    case Scale::leading: {
      const app::ScalePair p = leadingScale();
      s.setScale(p.x, p.y);
      break;
    }
    case Scale::sheet:
      app::sheetScaling(s);
      break;
    case Scale::object:
      app::sheetScalingObject(s);
      break;
  }
  // An offset of (-1000, 50) puts the canvas centre 1000 units left of the screen's centre and 50
  // below it.
  s.setPosition(app::centerX + l.dx, app::centerY + l.dy);
  switch (l.start) {
    case Start::playing:
      s.play();
      break;
    case Start::resting:
      break;
    case Start::hidden:
      s.setVisible(false);
      break;
  }
  return s;
}

void Page::showAndPlay(eng::Sprite sprite) {
  sprite.setVisible(true);
  sprite.setFrame(1);
  sprite.play();
}

void Page::chain(eng::Sprite ended, eng::Sprite next, std::function<void()> also) {
  // The sprite handles are captured by value because the caller's locals are gone when the
  // animation ends; `also` runs last, so it can still change what `next` shows.
  ended.onEnded([ended, next, also = std::move(also)]() mutable {
    ended.setVisible(false);
    showAndPlay(next);
    if (also) also();
  });
}

void Page::onEnd(eng::Sprite sprite, std::function<void()> action) { sprite.onEnded(std::move(action)); }

eng::Picture Page::background() {
  return app::centredPicture(contentGroup, asset("background.jpg"), app::BW, app::BH);
}

void Page::load(const std::string& path) { eng::engine().audio().load(path); }

void Page::music(const std::string& path) { playSound(path, true); }

void Page::narration(const std::string& path, std::function<void()> done) {
  if (!done) {
    playSound(path, false);
    return;
  }
  // Any completion counts, also that of a sound that cannot play, so that a missing file never
  // holds the page for ever; completions after cleanUp are dropped with the screen.
  playSound(path, false, [done = std::move(done)](bool) { done(); });
}

}  // namespace pages
