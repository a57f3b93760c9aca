#include "scenes/parent/area.h"

#include "app/buttons.h"
#include "app/data.h"

namespace parentarea {

namespace {

void trace(const std::string& line) { eng::engine().trace().add(eng::engine().now(), line); }

std::string number(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string box(const eng::Rect& r) {
  return number(r.x) + " " + number(r.y) + " " + number(r.width) + " " + number(r.height);
}

NativeServices defaults() {
  NativeServices n;
  n.openUrl = [](const std::string& link) { trace("url " + link); };
  n.openWebPopup = [](const eng::Rect& area, const std::string& link) {
    trace("web-popup open " + link + " " + box(area));
  };
  n.closeWebPopup = [] { trace("web-popup close"); };
  n.canShare = [](ShareKind) { return false; };
  n.share = [](const ShareRequest& r) {
    if (r.kind == ShareKind::generalPopup)
      trace("share service " + r.message + " | " + r.picture + " | " + r.link);
    else
      trace("share sheet " + r.picture + " | " + r.message + " | " + r.link + " @ " + box(r.anchor));
  };
  n.alert = [](const std::string& title, const std::string& message, const std::vector<std::string>& buttons) {
    std::string line = "alert " + title + " | " + message;
    for (const std::string& b : buttons) line += " | " + b;
    trace(line);
  };
  return n;
}

}  // namespace

NativeServices& native() {
  static NativeServices services = defaults();
  return services;
}

void resetNative() { native() = defaults(); }

void Overlay::loadClick() { eng::engine().audio().load(app::Data::sfxSounds + "click.mp3"); }

eng::Picture Overlay::backButton() {
  eng::Picture back = app::cornerBackButton(contentGroup);
  back.onTap([this](eng::Node tapped, const eng::TapEvent&) {
    clickThenHideOverlay(tapped, "click.mp3");
    return true;
  });
  return back;
}

}  // namespace parentarea
