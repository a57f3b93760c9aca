/*
 * Preloads the click that the corner back button plays before hiding its overlay.
 */
#include "scenes/parent/area.h"

#include "app/buttons.h"
#include "app/data.h"

namespace parentarea {

void Overlay::loadClick() { eng::engine().audio().load(app::Data::sfxSounds + "click.mp3"); }

eng::Picture Overlay::backButton() {
  eng::Picture back = app::cornerBackButton(contentGroup);
  // The listener holds a bare this, so the overlay must outlive it.
  back.onTap([this](eng::Node tapped, const eng::TapEvent&) {
    clickThenHideOverlay(tapped, "click.mp3");
    return true;
  });
  return back;
}

}  // namespace parentarea
