// The character choice, entry of the What section: a boy and a girl side by side. The first tap on
// either picture chooses that child for the story (data.charName), plays "select.mp3", puts a short
// burst over the picture with the highlight picture above it and, when the burst ends, goes on to
// the opening page. There is no other way out, no music and no button.
#include <memory>
#include <string>

#include "app/data.h"
#include "app/launch.h"
#include "app/scene.h"
#include "app/sheets.h"

namespace {

// The burst's x offset from centerX by device class: its drawn square lies 217 canvas units right
// of the canvas centre, so these put it on the tapped picture at the class's scale.
struct BurstOffset {
  float boy;
  float girl;
};

const app::ByClass<BurstOffset>& burstOffsets() {
  static const app::ByClass<BurstOffset> t = {{
      {-420, -20},  // ipad
      {-395, 5},    // iphoneTall
      {-395, 5},    // otherUpTo800
      {-365, 35},   // otherUpTo860
      {-395, 5},    // otherUpTo960
      {-375, 25},   // otherOver960
      {-395, 5},    // iphoneOther
  }};
  return t;
}

eng::Sequence burstSequence() {
  eng::Sequence s;
  s.name = "logo";
  s.start = 1;
  s.count = 11;
  s.time = 458;
  s.loopCount = 1;
  return s;
}

class Select : public app::SceneBase {
 protected:
  void build(eng::Group) override {
    eng::engine().audio().load(app::Data::sfxSounds + "select.mp3");
    app::centredPicture(contentGroup, app::Data::assets + "background.jpg", app::BW, app::BH);
    child("select_boy01.png", "select_boy", app::centerX - 200);
    child("select_girl01.png", "select_girl", app::centerX + 200);
  }

 private:
  void child(const std::string& file, const std::string& name, float x) {
    eng::Picture p = app::scaledPicture(contentGroup, file);
    p.setPosition(x, app::centerY);
    p.setName(name);
    p.onTap([this](eng::Node tapped, const eng::TapEvent&) {
      choose(tapped);
      return true;
    });
  }

  void choose(eng::Node tapped) {
    if (busyFlag) return;
    busyFlag = true;
    playSound(app::Data::sfxSounds + "select.mp3");

    eng::Sprite burst = eng::engine().display().sprite(contentGroup, app::buildSheet("select_effect_over"),
                                                       burstSequence());
    app::sheetScalingObject(burst);
    const BurstOffset& offset = app::byClass(burstOffsets());
    if (tapped.name() == "select_boy") {
      app::data.charName = "boy";
      burst.setX(app::centerX + offset.boy);
    } else {
      app::data.charName = "girl";
      burst.setX(app::centerX + offset.girl);
    }
    burst.setY(app::centerY - 5);
    burst.play();
    burst.onEnded([this] { leave("whatStart"); });

    app::scaledPicture(contentGroup, tapped.name() + "02.png").setPosition(tapped.x(), tapped.y());
    // The opening page is decided: it is readied while the burst plays.
    app::prefetchScene("whatStart");
  }
};

const bool registered =
    app::registerScene("select", [] { return std::make_unique<Select>(); },
                       app::ScenePictures{{"background.jpg", "select_boy01.png", "select_girl01.png"}, {}});

}  // namespace
