// The credits, an overlay over the parents' page: "background.jpg" over the whole screen, which
// swallows every tap and touch so that nothing of the page beneath reacts, the credits picture
// centred at its own scale by device class, and the corner back button, whose click closes the
// overlay and leaves the parents' page as it was.
#include <memory>

#include "app/data.h"
#include "app/launch.h"
#include "scenes/parent/area.h"

namespace {

const app::ByClass<app::ScalePair>& creditScales() {
  static const app::ByClass<app::ScalePair> t = {{
      {0.5f, 0.5f},    // ipad
      {0.45f, 0.45f},  // iphoneTall
      {0.4f, 0.45f},   // otherUpTo800
      {0.3f, 0.45f},   // otherUpTo860
      {0.4f, 0.45f},   // otherUpTo960
      {0.4f, 0.5f},    // otherOver960
      {0.45f, 0.45f},  // iphoneOther
  }};
  return t;
}

class Cradits : public parentarea::Overlay {
 protected:
  void build(eng::Group) override {
    loadClick();
    app::inputBlocker(app::centredPicture(contentGroup, app::Data::assets + "background.jpg", app::BW, app::BH));
    eng::Picture credits = app::scaledPicture(contentGroup, "creditbg.png", app::byClass(creditScales()));
    credits.setPosition(app::centerX, app::centerY);
    backButton();
  }
};

const bool registered =
    app::registerScene("cradits", [] { return std::make_unique<Cradits>(); },
                       app::ScenePictures{{"background.jpg", "creditbg.png", "articleback.png"}, {}});

}  // namespace
